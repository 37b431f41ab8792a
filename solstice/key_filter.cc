// Sizing of the membership filter.
#include "solstice/key_filter.h"

#include <bit>
#include <new>

namespace ZVK::Platform {
namespace {

constexpr unsigned kMinWordBits = 6;   // 64 words, 512 bytes
// The index takes bits 32 and up of the mixed key, and the word count must
// fit the size type.
constexpr unsigned kMaxWordBits = sizeof(std::size_t) >= 8 ? 32 : 26;

}  // namespace

KeyFilter::KeyFilter()
    : words_(std::size_t{1} << kMinWordBits, 0), indexMask_((std::uint64_t{1} << kMinWordBits) - 1) {}

bool KeyFilter::Resize(std::size_t keyCount) {
  unsigned wordBits = kMinWordBits;
  while (wordBits < kMaxWordBits && (std::uint64_t{1} << wordBits) < keyCount) ++wordBits;
  try {
    std::vector<std::uint64_t> words(std::size_t{1} << wordBits, 0);
    words_.swap(words);
    indexMask_ = (std::uint64_t{1} << wordBits) - 1;
    return true;
  } catch (const std::bad_alloc&) {
    // Words with every bit set let every key through. The vector already
    // holds at least 64 words, so this needs no allocation.
    words_.assign(std::size_t{1} << kMinWordBits, ~std::uint64_t{0});
    indexMask_ = (std::uint64_t{1} << kMinWordBits) - 1;
    return false;
  }
}

}  // namespace ZVK::Platform
