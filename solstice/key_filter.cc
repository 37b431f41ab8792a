// Sizing of the membership filter.
#include "solstice/key_filter.h"

#include <bit>
#include <limits>
#include <new>

namespace ZVK::Platform {
namespace {

constexpr unsigned kMinWordBits = 6;  // 64 words, 512 bytes
constexpr std::uint64_t kWordsInCache = 16384;
// The index takes bits 32 to 55 of the mixed key (which is below 2^57), and
// the words must fit the address space.
constexpr unsigned kMaxWordBits = sizeof(std::size_t) >= 8 ? 24 : 22;

}  // namespace

KeyFilter::KeyFilter()
    : words_(std::size_t{1} << kMinWordBits, 0),
      indexMask_((std::uint64_t{1} << kMinWordBits) - 1),
      capacity_(std::size_t{1} << kMinWordBits) {}

bool KeyFilter::Resize(std::size_t keyCount) {
  // The capacity is the key count rounded up to a power of two; the words
  // follow from it.
  std::size_t capacity = std::size_t{1} << kMinWordBits;
  while (capacity < keyCount && capacity <= (std::numeric_limits<std::size_t>::max() >> 1)) {
    capacity <<= 1;
  }
  unsigned wordBits = kMinWordBits;
  // One word per key while the words fit the processor's second-level
  // cache (128 KiB and less); beyond that one word per two keys, whose
  // extra false positives cost less than the cache misses of a filter twice
  // the size.
  const std::uint64_t wanted = capacity <= kWordsInCache ? capacity : capacity / 2;
  while (wordBits < kMaxWordBits && (std::uint64_t{1} << wordBits) < wanted) ++wordBits;
  try {
    std::vector<std::uint64_t> words(std::size_t{1} << wordBits, 0);
    words_.swap(words);
    indexMask_ = (std::uint64_t{1} << wordBits) - 1;
    capacity_ = capacity;
    passesEverything_ = false;
    return true;
  } catch (const std::bad_alloc&) {
    // Words with every bit set let every key through. The vector already
    // holds at least 64 words, so this needs no allocation.
    words_.assign(std::size_t{1} << kMinWordBits, ~std::uint64_t{0});
    indexMask_ = (std::uint64_t{1} << kMinWordBits) - 1;
    passesEverything_ = true;
    return false;
  }
}

}  // namespace ZVK::Platform
