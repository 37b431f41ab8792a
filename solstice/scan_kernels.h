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

#include <bit>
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

// Rolls the windows [from, job.count) of `job` one at a time from the sums
// `a` and `b` of the window before `from`, storing each window's sums and
// filter indexes: the whole batch on the portable path, the tail that does
// not fill a vector on the others.
inline void RollOneByOne(const RollJob& job, const KeyFilter::View& filter, std::size_t from,
                         std::uint32_t a, std::uint32_t b, std::uint32_t* wordIndexes,
                         std::uint32_t* maskIndexes) {
  for (std::size_t t = from; t < job.count; ++t) {
    const std::uint32_t x = job.leaving[t];
    a += job.entering[t] - x;
    b += a - job.n * x;
    job.sumsA[t] = a;
    job.sumsB[t] = b;
    const std::uint64_t mixed = KeyFilter::Mix(a & 0xFFFFFF, b & 0xFFFFFF);
    wordIndexes[t] = static_cast<std::uint32_t>(mixed >> 32) & filter.indexMask;
    maskIndexes[t] = static_cast<std::uint32_t>(mixed >> 20) & (KeyFilter::kBitMaskCount - 1);
  }
}

// The probe of one window's sums, shared by every path's last stage.
inline bool FilterMayHold(const KeyFilter::View& filter, std::uint32_t wordIndex,
                          std::uint32_t maskIndex) {
  const std::uint64_t mask = filter.masks[maskIndex];
  return (filter.words[wordIndex] & mask) == mask;
}

// The probes of a batch whose word and mask indexes are computed: 64 at a
// time into a bit set, whose rare set bits then become step numbers. No
// store depends on a probe's outcome, so the probes' loads all overlap.
inline std::size_t ProbeBatch(const KeyFilter::View& filter, const std::uint32_t* wordIndexes,
                              const std::uint32_t* maskIndexes, std::size_t count,
                              std::uint16_t* possible) {
  if (filter.beyondCache) {
    // Prefetches retire without waiting for their lines, so the whole
    // batch's cache misses are in flight at once instead of the few that
    // the probes' loads allow.
    for (std::size_t i = 0; i < count; ++i) __builtin_prefetch(&filter.words[wordIndexes[i]]);
  }
  std::size_t found = 0;
  for (std::size_t base = 0; base < count; base += 64) {
    const std::size_t end = count - base < 64 ? count - base : 64;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < end; ++i) {
      bits |= static_cast<std::uint64_t>(
                  FilterMayHold(filter, wordIndexes[base + i], maskIndexes[base + i]))
              << i;
    }
    while (bits != 0) {
      possible[found++] = static_cast<std::uint16_t>(base + std::countr_zero(bits));
      bits &= bits - 1;
    }
  }
  return found;
}

}  // namespace ZVK::Platform
