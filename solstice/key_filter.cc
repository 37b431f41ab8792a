// Sizing of the membership filter.
#include "solstice/key_filter.h"

#include <limits>

namespace ZVK::Platform {
namespace {

constexpr unsigned kMinWordBits = 6;  // 64 words, 256 bytes
// The index takes the high bits of a 32-bit hash, and the words must fit
// the address space: at most 2^26 words (256 MiB, enough for 2^25 keys) on
// a 64-bit system, 2^24 (64 MiB) on a 32-bit one.
constexpr unsigned kMaxWordBits = sizeof(std::size_t) >= 8 ? 26 : 24;

// What a filter without memory reads: every bit set, so every key passes.
struct AllBitsSet {
  std::uint32_t words[std::size_t{1} << kMinWordBits];
  constexpr AllBitsSet() : words() {
    for (std::uint32_t& word : words) word = ~std::uint32_t{0};
  }
};
constexpr AllBitsSet kAllBitsSet;

}  // namespace

KeyFilter::KeyFilter()
    : read_(nullptr), shift_(32 - kMinWordBits), capacity_(std::size_t{1} << kMinWordBits) {
  if (words_.Allocate(std::size_t{1} << kMinWordBits)) {
    read_ = words_.data();
  } else {
    PassEverything();
  }
}

void KeyFilter::PassEverything() {
  read_ = kAllBitsSet.words;
  shift_ = 32 - kMinWordBits;
  passesEverything_ = true;
}

bool KeyFilter::Resize(std::size_t keyCount) {
  // The capacity is the key count rounded up to a power of two; two words
  // per key of it, or one beyond kWordsCachedWell.
  std::size_t capacity = std::size_t{1} << kMinWordBits;
  while (capacity < keyCount && capacity <= (std::numeric_limits<std::size_t>::max() >> 2)) {
    capacity <<= 1;
  }
  unsigned wordBits = kMinWordBits;
  const std::size_t wanted = 2 * capacity > kWordsCachedWell ? capacity : 2 * capacity;
  while (wordBits < kMaxWordBits && (std::size_t{1} << wordBits) < wanted) ++wordBits;
  if (!words_.Allocate(std::size_t{1} << wordBits)) {
    PassEverything();
    return false;
  }
  read_ = words_.data();
  shift_ = 32 - wordBits;
  capacity_ = capacity;
  passesEverything_ = false;
  return true;
}

}  // namespace ZVK::Platform
