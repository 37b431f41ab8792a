// The weak key: the cheap rolling checksum under which the chunk table files
// its chunks and with which a scan's window finds its candidates.
//
// For bytes x1 ... xk, A is the sum of the bytes and B the sum of
// (k - i + 1) * xi (the first byte weighs k, the last 1). Both wrap; only
// their low 24 bits count, so 32-bit sums are enough. The key is
// ((B mod 2^24) << 24) | (A mod 2^24); the empty string has key 0.
//
// Thread rule: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZVK::Platform {

inline constexpr std::uint32_t kWeakSumMask = 0xFFFFFF;

// The key of a window whose sums are `sumA` and `sumB`.
constexpr std::uint64_t ComposeWeakKey(std::uint32_t sumA, std::uint32_t sumB) {
  return (static_cast<std::uint64_t>(sumB & kWeakSumMask) << 24) | (sumA & kWeakSumMask);
}

// The key of `size` bytes at `data`, computed from scratch.
std::uint64_t WeakKeyOf(const std::uint8_t* data, std::size_t size);

}  // namespace ZVK::Platform
