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
// The filter is sized for a power-of-two capacity of keys, so that a table
// that grows key by key rebuilds it only each time its size doubles.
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

  // Replaces the contents with `keys` (count of them), sized for at least
  // `count` keys. On running out of memory the filter lets every key through
  // and returns false.
  template <typename KeyRange>
  bool Rebuild(const KeyRange& keys, std::size_t count) {
    if (!Resize(count)) return false;
    for (const std::uint64_t key : keys) Insert(key);
    return true;
  }

  // The number of keys the filter was sized for: a table adds up to that
  // many with Insert before it must rebuild, so a table that grows one key
  // at a time rebuilds only when its size doubles.
  std::size_t capacity() const { return capacity_; }
  // Whether the filter lets every key through (it could not get memory).
  bool passesEverything() const { return passesEverything_; }
  std::size_t memoryUse() const { return words_.capacity() * sizeof(std::uint64_t); }

  // Adds one key. A filter that passes everything stays so.
  void Insert(std::uint64_t key) {
    const std::uint64_t mixed = Mix(key);
    words_[(mixed >> 32) & indexMask_] |= kBitMasks[(mixed >> 20) & (kBitMaskCount - 1)];
  }

  // Asks the processor to bring the word of `key` into the cache.
  void Prefetch(std::uint64_t key) const {
    __builtin_prefetch(&words_[(Mix(key) >> 32) & indexMask_]);
  }

  bool MayContain(std::uint64_t key) const {
    const std::uint64_t mixed = Mix(key);
    const std::uint64_t mask = kBitMasks[(mixed >> 20) & (kBitMaskCount - 1)];
    return (words_[(mixed >> 32) & indexMask_] & mask) == mask;
  }

  // What the batch probes of the scan kernels read (scan_kernels.h): the
  // word of a window's key is word index (mixed >> 32) & indexMask, its mask
  // masks[(mixed >> 20) & (kBitMaskCount - 1)], mixed being
  // A24 * kMultiplierA + B24 * kMultiplierB. Valid until the next change.
  struct View {
    const std::uint64_t* words;
    std::uint32_t indexMask;
    const std::uint64_t* masks;
  };
  View view() const {
    return View{words_.data(), static_cast<std::uint32_t>(indexMask_), kBitMasks.data()};
  }

  // The largest batch a kernel probes at once.
  static constexpr std::size_t kMaxBatch = 256;

  // The mixed key: A and B (24 bits each) times odd 32-bit constants. The
  // word index takes bits 32 and up, which depend on every bit of A and B;
  // bits 20 to 29 choose the key's bits in its word through a mask table,
  // which keeps variable shifts out of the probe.
  static constexpr std::uint64_t kMultiplierA = 0x9E3779B1u;
  static constexpr std::uint64_t kMultiplierB = 0x85EBCA77u;
  static constexpr std::size_t kBitMaskCount = KeyFilterMasks::kCount;
  static std::uint64_t Mix(std::uint32_t a24, std::uint32_t b24) {
    return a24 * kMultiplierA + b24 * kMultiplierB;
  }
  static std::uint64_t Mix(std::uint64_t key) {
    return Mix(static_cast<std::uint32_t>(key & 0xFFFFFF), static_cast<std::uint32_t>(key >> 24));
  }

 private:
  static constexpr std::array<std::uint64_t, kBitMaskCount> kBitMasks = KeyFilterMasks::Make();

  bool Resize(std::size_t keyCount);

  std::vector<std::uint64_t> words_;
  std::uint64_t indexMask_;  // words_.size() - 1, a power of two less one
  std::size_t capacity_;
  bool passesEverything_ = false;
};

}  // namespace ZVK::Platform
