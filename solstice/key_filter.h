// A membership filter in front of the chunk table: answers "certainly not in
// the table" for almost every weak key a scan meets, so that the scan pays a
// hash-table lookup only for the rare window that may match.
//
// A blocked Bloom filter over the key's low 16 bits of A and of B: a 32-bit
// word per key, split into four bytes, one bit set in each byte (a filter
// of four partitions of eight bits, the bits chosen by three bits of a
// hash per byte). The scan's vector kernels roll A and B in 16-bit lanes
// and compute a byte's bit with one table shuffle, so this shape is what
// keeps their per-window work small; keys that differ only above bit 15 of
// A or B share a word and its bits, which costs false positives (about one
// in 2^31 keys) but never a miss.
//
// Sized at two words per key (capacity rounded up to a power of two): well
// under 0.1 % of the windows not in the table get through; filters beyond
// 4 MiB get one word per key (about 0.2 %), see kWordsCachedWell.
//
// No false negatives: every key added answers true. A filter that could not
// get its memory lets every key through, which only costs speed.
//
// The filter is sized for a power-of-two capacity of keys, so that a table
// that grows key by key rebuilds it only each time its size doubles.
//
// Thread rule: const methods may run on any number of threads at once;
// Rebuild and Insert must run alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/large_memory.h"

namespace ZVK::Platform {

// The bits of two bytes of a filter word, indexed by their two three-bit
// choices (the low byte's in bits 0 to 2).
struct KeyFilterPairBits {
  std::uint16_t bits[64];
  constexpr KeyFilterPairBits() : bits() {
    for (unsigned i = 0; i < 64; ++i) {
      bits[i] = static_cast<std::uint16_t>((1u << (i & 7)) | (1u << (8 + (i >> 3))));
    }
  }
};

class KeyFilter {
 public:
  // Starts empty: no key may be in it.
  KeyFilter();
  KeyFilter(const KeyFilter&) = delete;
  KeyFilter& operator=(const KeyFilter&) = delete;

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
  std::size_t memoryUse() const { return words_.size() * sizeof(std::uint32_t); }

  // Adds one key. A filter that passes everything stays so.
  void Insert(std::uint64_t key) {
    if (passesEverything_) return;
    const std::uint32_t hash = HashOfKey(key);
    words_.data()[hash >> shift_] |= BitsOf(hash);
  }

  // Asks the processor to bring the word of `key` into the cache.
  void Prefetch(std::uint64_t key) const { __builtin_prefetch(&read_[HashOfKey(key) >> shift_]); }

  bool MayContain(std::uint64_t key) const {
    const std::uint32_t hash = HashOfKey(key);
    const std::uint32_t bits = BitsOf(hash);
    return (bits & ~read_[hash >> shift_]) == 0;
  }

  // What the batch probes of the scan kernels read (scan_kernels.h): the
  // word of a window is words[Hash(A, B) >> shift], its bits
  // BitsOf(Hash(A, B)). Valid until the next change.
  struct View {
    const std::uint32_t* words;
    std::uint32_t shift;
  };
  View view() const { return View{read_, shift_}; }
  // 4 MiB of words: a larger filter gets one word per key instead of two.
  // Its probes miss the last-level cache anyway, and half the words miss
  // it less often; that pays for the extra false positives.
  static constexpr std::size_t kWordsCachedWell = std::size_t{1} << 20;

  // The largest batch a kernel probes at once.
  static constexpr std::size_t kMaxBatch = 1024;

  // The hash of a window whose sums are `a` and `b` (only their low 16
  // bits count): the 32-bit key (B16 << 16) | A16 times an odd constant,
  // whose high bits depend on every bit of the key.
  static constexpr std::uint32_t kHashMultiplier = 0x9E3779B1u;
  static constexpr std::uint32_t Hash(std::uint32_t a, std::uint32_t b) {
    return ((a & 0xFFFF) | (b << 16)) * kHashMultiplier;
  }
  static constexpr std::uint32_t HashOfKey(std::uint64_t key) {
    return Hash(static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 24));
  }

  // The four bits of a hash in its word, one per byte: the low three bits
  // of each byte of hash * kBitsMultiplier choose that byte's bit. The word
  // index takes the high bits of the hash itself, so the second
  // multiplication gives keys that share a word bits of their own.
  static constexpr std::uint32_t kBitsMultiplier = 0xC2B2AE3Du;
  static constexpr std::uint32_t BitsOf(std::uint32_t hash) {
    // Two bytes at a time: their three-bit choices side by side index a
    // table of the 64 pairs of bits. With the choices at bits 0, 8, 16 and
    // 24, c | c >> 5 puts each pair's second choice beside its first (at
    // bits 3 and 19; the bits between are zero).
    const std::uint32_t choices = hash * kBitsMultiplier & 0x07070707u;
    const std::uint32_t pairs = choices | (choices >> 5);
    return kPairBits.bits[pairs & 0x3F] |
           (std::uint32_t{kPairBits.bits[(pairs >> 16) & 0x3F]} << 16);
  }

 private:
  static constexpr KeyFilterPairBits kPairBits{};

  bool Resize(std::size_t keyCount);
  void PassEverything();

  Os::LargeBlock<std::uint32_t> words_;
  // The words that probes read: words_, or words with every bit set once
  // the filter passes everything.
  const std::uint32_t* read_;
  std::uint32_t shift_;  // 32 - log2(number of words read)
  std::size_t capacity_;
  bool passesEverything_ = false;
};

}  // namespace ZVK::Platform
