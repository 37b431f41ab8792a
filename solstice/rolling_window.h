// RollingWindow: the bytes under a scan's window and their weak-key sums.
//
// A ring of n bytes (the capacity) holds the window's k bytes, oldest first
// from `head`. `sumA` and `sumB` are always the A and B of exactly those
// bytes (see weak_key.h), kept as wrapping 32-bit values since only their
// low 24 bits count. `anyNonZero` records whether any byte pushed since the
// last reset was nonzero; a full window of zeros is named without hashing.
//
// Ring bytes outside the window are never read, so a reset does not clear
// them.
//
// Thread rule: one scan, one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "solstice/key_filter.h"
#include "solstice/weak_key.h"

namespace ZVK::Platform {

class RollingWindow {
 public:
  RollingWindow() = default;
  RollingWindow(const RollingWindow&) = delete;
  RollingWindow& operator=(const RollingWindow&) = delete;

  // Gets the ring of `capacity` bytes; false when it cannot be allocated.
  bool Allocate(std::size_t capacity) noexcept;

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

  // Removes the oldest byte (used at the end of a file).
  // REQUIRES: size() > 0.
  void Shrink();

  // Rolls the full window over incoming[0], incoming[1], ...: each byte
  // enters and the oldest leaves. Stops after the first roll whose new key
  // `filter` may hold, or after `count` bytes. Returns the number of bytes
  // rolled in; *stopped tells whether the filter stopped it.
  // REQUIRES: full() and capacity() > 0.
  std::size_t RollUntil(const std::uint8_t* incoming, std::size_t count, const KeyFilter& filter,
                        bool* stopped);

  // The window's bytes, oldest first, in at most two pieces of the ring.
  struct Pieces {
    const std::uint8_t* first;
    std::size_t firstSize;
    const std::uint8_t* second;
    std::size_t secondSize;
  };
  Pieces pieces() const;

 private:
  void NoteBytes(const std::uint8_t* bytes, std::size_t count);

  std::unique_ptr<std::uint8_t[]> ring_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t head_ = 0;  // ring position of the oldest byte
  std::uint32_t sumA_ = 0;
  std::uint32_t sumB_ = 0;
  bool anyNonZero_ = false;
};

}  // namespace ZVK::Platform
