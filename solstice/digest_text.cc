// SHA-256 through OpenSSL's low-level routines, and the text form.
#include "solstice/digest_text.h"

// The low-level SHA-256 routines are deprecated in OpenSSL 3 in favour of
// EVP, whose per-digest fetch and dispatch would cost more than hashing a
// small chunk; they remain supported.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace ZVK::Platform {

DigestText FormatDigestText(const std::uint8_t (&digest)[kDigestSize]) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  DigestText text{};
  for (std::size_t i = 0; i < kDigestSize; ++i) {
    text[2 * i] = kHexDigits[digest[i] >> 4];
    text[2 * i + 1] = kHexDigits[digest[i] & 0xF];
  }
  text[kDigestTextLength] = '\0';
  return text;
}

void Sha256(const std::uint8_t* data, std::size_t size, std::uint8_t (&digest)[kDigestSize]) {
  Sha256(data, size, nullptr, 0, digest);
}

void Sha256(const std::uint8_t* first, std::size_t firstSize, const std::uint8_t* second,
            std::size_t secondSize, std::uint8_t (&digest)[kDigestSize]) {
  SHA256_CTX context;
  SHA256_Init(&context);
  if (firstSize > 0) SHA256_Update(&context, first, firstSize);
  if (secondSize > 0) SHA256_Update(&context, second, secondSize);
  SHA256_Final(digest, &context);
}

std::string DigestTextOf(const std::uint8_t* data, std::size_t size) {
  std::uint8_t digest[kDigestSize];
  Sha256(data, size, digest);
  return FormatDigestText(digest).data();
}

}  // namespace ZVK::Platform
