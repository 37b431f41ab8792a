// RollingWindow: the bytes under a scan's window and their weak-key sums.
//
// A ring of n bytes (the capacity) holds the window's k bytes, oldest first
// from `head`. `sumA` and `sumB` are always the A and B of exactly those
// bytes (see weak_key.h), kept as wrapping 32-bit values since only their
// low 24 bits count. `anyNonZero` records whether any byte pushed since the
// last reset was nonzero; a full window of zeros is named without hashing.
//
// Ring bytes outside the window are never read, so a reset does not clear
// them. The per-byte loops are those of the ScanPath given to Allocate.
//
// Rolling does not copy the entering bytes into the ring at once: the
// window borrows them from the caller's block (the newest bytes of the
// window are then a run of that block, and the ring positions they belong
// to still hold the bytes that left). The window takes them into the ring
// when its bytes are asked for, before it changes in another way, and when
// the caller is about to reuse the block (ReturnBorrowed): a window that
// lies wholly in the block swaps it with the ring instead of copying.
//
// Thread rule: one scan, one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "solstice/key_filter.h"
#include "solstice/scan_kernels.h"
#include "solstice/weak_key.h"

namespace ZVK::Platform {

class RollingWindow {
 public:
  RollingWindow() = default;
  RollingWindow(const RollingWindow&) = delete;
  RollingWindow& operator=(const RollingWindow&) = delete;

  // Gets the ring of `capacity` bytes; false when it cannot be allocated.
  // REQUIRES: the processor supports `path`.
  bool Allocate(std::size_t capacity, ScanPath path = ScanPath::kPortable) noexcept;

  std::size_t capacity() const { return capacity_; }
  std::size_t size() const { return size_; }
  bool full() const { return size_ == capacity_; }
  bool anyNonZero() const { return anyNonZero_; }
  std::uint64_t weakKey() const { return ComposeWeakKey(sumA_, sumB_); }

  // Empties the window.
  void Reset();

  // Appends `count` bytes behind the newest one; the first byte stays.
  // REQUIRES: count <= capacity() - size().
  void Append(const std::uint8_t* bytes, std::size_t count);

  // Makes the window the `capacity()` bytes of `*block`, a block of that
  // many bytes, without copying them: the ring and the block trade places,
  // and *block then holds the old ring, free for the next read.
  // REQUIRES: size() == 0 and *block holds capacity() bytes.
  void AdoptFull(std::unique_ptr<std::uint8_t[]>* block);

  // Removes the oldest byte (used at the end of a file).
  // REQUIRES: size() > 0.
  void Shrink();

  // The caller is about to overwrite *block, the block of capacity() bytes
  // that RollUntil's bytes came from: the window stops borrowing from it.
  // When the window lies wholly in it, the ring and the block trade places
  // (*block then holds the old ring); else the borrowed bytes are copied.
  void ReturnBorrowed(std::unique_ptr<std::uint8_t[]>* block);

  // The caller is about to overwrite the bytes that RollUntil's borrowed
  // bytes came from, a block of any size: they are copied into the ring.
  void StopBorrowing();

  // Rolls the full window over incoming[0], incoming[1], ...: each byte
  // enters and the oldest leaves. Stops after the first roll whose new key
  // `filter` may hold, or after `count` bytes. Returns the number of bytes
  // rolled in; *stopped tells whether the filter stopped it.
  //
  // The filter verdicts are computed a batch ahead, with the exact sums of
  // each window they let through; other exact sums follow the bytes rolled
  // over. A call that goes on where the last one stopped (incoming
  // just behind the bytes it rolled in, the same filter, the window
  // untouched in between) uses the rest of that batch instead of computing
  // it again.
  // REQUIRES: full() and capacity() > 0; `filter` unchanged while a batch
  // is pending.
  std::size_t RollUntil(const std::uint8_t* incoming, std::size_t count, const KeyFilter& filter,
                        bool* stopped);

  // Called with the weak key of each window that a new batch's filter
  // probes let through, before the window is reached, so that the caller
  // can start the cache misses of its lookup early (many such lookups then
  // overlap instead of stalling one after another). Null: no calls.
  using KeyPrefetch = void (*)(const void* context, std::uint64_t key);
  void SetKeyPrefetch(KeyPrefetch prefetch, const void* context) {
    prefetch_ = prefetch;
    prefetchContext_ = context;
  }

  // The window's bytes, oldest first, in at most two pieces of the ring
  // (borrowed bytes are taken into the ring first).
  struct Pieces {
    const std::uint8_t* first;
    std::size_t firstSize;
    const std::uint8_t* second;
    std::size_t secondSize;
  };
  Pieces pieces();

 private:
  void NoteBytes(const std::uint8_t* bytes, std::size_t count);
  // Copies the borrowed bytes into the ring.
  void KeepBorrowed();
  void ComputeBatch(const std::uint8_t* entering, std::size_t count, const KeyFilter& filter);

  const ScanKernels* kernels_ = &kPortableKernels;
  std::unique_ptr<std::uint8_t[]> ring_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t head_ = 0;  // ring position of the oldest byte
  std::uint32_t sumA_ = 0;
  std::uint32_t sumB_ = 0;
  bool anyNonZero_ = false;
  // The newest `borrowedCount_` bytes of the window: borrowed_[0, count),
  // not yet in the ring, whose positions before head_ they belong to.
  const std::uint8_t* borrowed_ = nullptr;
  std::size_t borrowedCount_ = 0;
  KeyPrefetch prefetch_ = nullptr;
  const void* prefetchContext_ = nullptr;

  // The batch computed ahead: the steps the filter may hold and the exact
  // sums after each of them, the sums after its last step, how far the
  // window has rolled into it, and where its next entering byte is.
  struct Batch {
    std::uint16_t possible[KeyFilter::kMaxBatch];
    std::uint32_t possibleA[KeyFilter::kMaxBatch];
    std::uint32_t possibleB[KeyFilter::kMaxBatch];
    std::uint32_t endA = 0;
    std::uint32_t endB = 0;
    std::size_t steps = 0;
    std::size_t possibleCount = 0;
    std::size_t nextPossible = 0;
    std::size_t taken = 0;
    const std::uint8_t* nextEntering = nullptr;
    const KeyFilter* filter = nullptr;
    bool pending = false;
  };
  std::unique_ptr<Batch> batch_;
};

}  // namespace ZVK::Platform
