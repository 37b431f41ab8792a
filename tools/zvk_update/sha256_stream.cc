// Sha256Stream: OpenSSL's EVP digest interface.
#include "tools/zvk_update/sha256_stream.h"

#include <openssl/evp.h>

#include <algorithm>
#include <new>

#include "solstice/digest_text.h"

namespace ZVK::Update {

// Feeds pieces of data to an OpenSSL digest context and hands out 32-byte results, while the
// one-piece digest and the hexadecimal text go through the Platform helpers. The context sits
// behind a type that is completed only here, which keeps OpenSSL out of the header. Add may be
// called any number of times before Finish.
struct Sha256Stream::Context {
  EVP_MD_CTX* md = nullptr;
};

Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>()) {
  context_->md = EVP_MD_CTX_new();
  if (context_->md == nullptr || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) {
    throw std::bad_alloc();
  }
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(context_->md); }

void Sha256Stream::Add(const void* data, std::size_t size) {
  if (size > 0) EVP_DigestUpdate(context_->md, data, size);
}

Digest Sha256Stream::Finish() {
  Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->md, digest.data(), &length);
  // A finalised context takes no more data until it is initialised again, so this line is what
  // lets the same object digest a next file.
  EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr);
  return digest;
}

Digest Sha256Of(const void* data, std::size_t size) {
  std::uint8_t bytes[Platform::kDigestSize];
  Platform::Sha256(static_cast<const std::uint8_t*>(data), size, bytes);
  Digest digest;
  std::copy(std::begin(bytes), std::end(bytes), digest.begin());
  return digest;
}

std::string HexOf(const Digest& digest) {
  std::uint8_t bytes[Platform::kDigestSize];
  std::copy(digest.begin(), digest.end(), bytes);
  return Platform::FormatDigestText(bytes).data();
}

}  // namespace ZVK::Update
