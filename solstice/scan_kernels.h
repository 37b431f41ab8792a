// The scan's per-byte loops, one set per ScanPath.
//
// Append: the A and B sums of the weak key over many appended bytes at once.
// Appending y1 ... yL to a string whose sums are A and B gives
// A' = A + sum(yj) and B' = B + L * A + sum((L - j + 1) * yj): the same as
// pushing the bytes one by one (A += y, then B += A), without the serial
// chain.
//
// RollAndProbe: rolls a full window of n bytes over `count` positions (at
// step t byte leaving[t] leaves and entering[t] enters: A += y - x, then
// B += A - n * x), writes the sums after every step, and probes the key
// filter for every step's window. The probes of a batch do not depend on
// one another, so their cache misses overlap. It writes the steps whose
// window the filter may hold, in increasing order, and returns how many.
//
// The paths differ in how many steps go at once (portable one, SSE2 four,
// AVX2 eight), never in a result.
//
// Thread rule: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "solstice/key_filter.h"
#include "solstice/scan_path.h"

namespace ZVK::Platform {

struct RollJob {
  const std::uint8_t* leaving;
  const std::uint8_t* entering;
  std::size_t count;  // at most KeyFilter::kMaxBatch
  std::uint32_t n;
  std::uint32_t sumA;  // the sums before the first step
  std::uint32_t sumB;
  std::uint32_t* sumsA;  // count elements each, written
  std::uint32_t* sumsB;
  std::uint16_t* possible;  // count elements at most, written
};

struct ScanKernels {
  void (*append)(const std::uint8_t* bytes, std::size_t count, std::uint32_t* sumA,
                 std::uint32_t* sumB);
  std::size_t (*rollAndProbe)(const RollJob& job, const KeyFilter::View& filter);
};

// The kernels of `path`. REQUIRES: the processor supports `path`.
const ScanKernels& KernelsFor(ScanPath path);

// The kernel sets, one per file (each SIMD file compiles its functions with
// a target attribute).
extern const ScanKernels kPortableKernels;
extern const ScanKernels kSse2Kernels;
extern const ScanKernels kAvx2Kernels;

// The probe of one window's sums, shared by every path's last stage.
inline bool FilterMayHold(const KeyFilter::View& filter, std::uint32_t wordIndex,
                          std::uint32_t maskIndex) {
  const std::uint64_t mask = filter.masks[maskIndex];
  return (filter.words[wordIndex] & mask) == mask;
}

}  // namespace ZVK::Platform
