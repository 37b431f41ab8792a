// A membership filter in front of the chunk table: answers "certainly not in
// the table" for almost every weak key a scan meets, so that the scan pays a
// hash-table lookup only for the rare window that may match.
//
// A blocked Bloom filter: one 64-bit word per key, two bits set in it, at
// least one word per key in the table. Word and bits come from the high bits
// of the key multiplied by an odd constant. The key's low 24 bits are A, the
// window's byte sum, which clusters around 127.5 times the window length, so
// indexing by the raw key would filter almost nothing; the multiplication
// spreads every key bit over the high bits. With two of 64 bits per word in
// use on average, about 0.1 % of the keys not in the table get through.
//
// No false negatives: every key added answers true. A filter that could not
// get its memory lets every key through, which only costs speed.
//
// Thread rule: const methods may run on any number of threads at once;
// Rebuild must run alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZVK::Platform {

class KeyFilter {
 public:
  // Starts empty: no key may be in it.
  KeyFilter();

  // Replaces the contents with `keys` (count of them). On running out of
  // memory the filter lets every key through and returns false.
  template <typename KeyRange>
  bool Rebuild(const KeyRange& keys, std::size_t count) {
    if (!Resize(count)) return false;
    for (const std::uint64_t key : keys) Insert(key);
    return true;
  }

  bool MayContain(std::uint64_t key) const {
    const std::uint64_t mixed = key * kMultiplier;
    const std::uint64_t mask = BitsFor(mixed);
    return (words_[mixed >> shift_] & mask) == mask;
  }

 private:
  static constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

  // Two bits from the twelve bits just below the word index, which depend
  // on every bit of the key (the index takes at most 40 bits).
  std::uint64_t BitsFor(std::uint64_t mixed) const {
    return (std::uint64_t{1} << ((mixed >> (shift_ - 6)) & 63)) |
           (std::uint64_t{1} << ((mixed >> (shift_ - 12)) & 63));
  }

  bool Resize(std::size_t keyCount);
  void Insert(std::uint64_t key) {
    const std::uint64_t mixed = key * kMultiplier;
    words_[mixed >> shift_] |= BitsFor(mixed);
  }

  std::vector<std::uint64_t> words_;
  unsigned shift_;  // 64 - log2(words_.size()), at least 24
};

}  // namespace ZVK::Platform
