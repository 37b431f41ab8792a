// A membership filter in front of the chunk table: answers "certainly not in
// the table" for almost every weak key a scan meets, so that the scan pays a
// hash-table lookup only for the rare window that may match.
//
// A blocked Bloom filter: a 64-bit word per key (per two keys in large
// tables, see Resize), three bits set in it. Word and bits come from A and B
// multiplied by odd constants. The key's low 24 bits are A, the window's
// byte sum, which clusters around 127.5 times the window length, so
// indexing by the raw key would filter almost nothing; the multiplications
// spread every bit of A and B over the high bits. With three of 64 bits per key,
// well under 0.1 % of the keys not in the table get through.
//
// No false negatives: every key added answers true. A filter that could not
// get its memory lets every key through, which only costs speed.
//
// Thread rule: const methods may run on any number of threads at once;
// Rebuild must run alone.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZVK::Platform {

struct KeyFilterMasks {
  static constexpr std::size_t kCount = 1024;
  // Mask i has three distinct bits, drawn from a fixed pseudo-random
  // sequence: three bits per key instead of two make false positives about
  // five times rarer at the same size.
  static constexpr std::array<std::uint64_t, kCount> Make() {
    std::array<std::uint64_t, kCount> masks{};
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    for (std::size_t i = 0; i < kCount; ++i) {
      std::uint64_t mask = 0;
      while (std::popcount(mask) < 3) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        mask |= std::uint64_t{1} << (state >> 58);
      }
      masks[i] = mask;
    }
    return masks;
  }
};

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
    const std::uint64_t mixed =
        Mix(static_cast<std::uint32_t>(key & 0xFFFFFF), static_cast<std::uint32_t>(key >> 24));
    const std::uint64_t mask = kBitMasks[(mixed >> 20) & (kBitMaskCount - 1)];
    return (words_[(mixed >> 32) & indexMask_] & mask) == mask;
  }

  // The first t < count for which the window whose sums are sumsA[t] and
  // sumsB[t] (of which only the low 24 bits count) may be in the filter;
  // `count` when there is none. REQUIRES: count <= kMaxBatch.
  static constexpr std::size_t kMaxBatch = 256;
  std::size_t FirstPossible(const std::uint32_t* sumsA, const std::uint32_t* sumsB,
                            std::size_t count) const;

 private:
  // The mixed key: A and B (24 bits each) times odd 32-bit constants. The
  // word index takes bits 32 and up, which depend on every bit of A and B;
  // bits 20 to 29 choose the key's bits in its word through a mask table,
  // which keeps variable shifts out of the probe.
  static constexpr std::uint64_t kMultiplierA = 0x9E3779B1u;
  static constexpr std::uint64_t kMultiplierB = 0x85EBCA77u;
  static std::uint64_t Mix(std::uint32_t a24, std::uint32_t b24) {
    return a24 * kMultiplierA + b24 * kMultiplierB;
  }
  static constexpr std::size_t kBitMaskCount = KeyFilterMasks::kCount;
  static constexpr std::array<std::uint64_t, kBitMaskCount> kBitMasks = KeyFilterMasks::Make();

  bool Resize(std::size_t keyCount);
  void Insert(std::uint64_t key) {
    const std::uint64_t mixed =
        Mix(static_cast<std::uint32_t>(key & 0xFFFFFF), static_cast<std::uint32_t>(key >> 24));
    words_[(mixed >> 32) & indexMask_] |= kBitMasks[(mixed >> 20) & (kBitMaskCount - 1)];
  }

  std::vector<std::uint64_t> words_;
  std::uint64_t indexMask_;  // words_.size() - 1, a power of two less one
};

}  // namespace ZVK::Platform
