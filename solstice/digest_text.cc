// SHA-256 through OpenSSL's low-level routines, and the text form.
#include "solstice/digest_text.h"

#include <cstring>

// The low-level SHA-256 routines are deprecated in OpenSSL 3 in favour of
// EVP, whose per-digest fetch and dispatch would cost more than hashing a
// small chunk; they remain supported.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace ZVK::Platform {

namespace {

// The two digits of every byte value, high nibble first: one load and one
// store per byte instead of two nibble lookups.
constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
  constexpr char kHexDigits[] = "0123456789abcdef";
  std::array<std::array<char, 2>, 256> pairs{};
  for (std::size_t b = 0; b < 256; ++b) pairs[b] = {kHexDigits[b >> 4], kHexDigits[b & 0xF]};
  return pairs;
}();

}  // namespace

void WriteDigestText(const std::uint8_t (&digest)[kDigestSize], char* text) {
  for (std::size_t i = 0; i < kDigestSize; ++i) {
    std::memcpy(text + 2 * i, kHexPairs[digest[i]].data(), 2);
  }
  text[kDigestTextLength] = '\0';
}

DigestText FormatDigestText(const std::uint8_t (&digest)[kDigestSize]) {
  DigestText text;
  WriteDigestText(digest, text.data());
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
