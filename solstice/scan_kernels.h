// The scan's per-byte loops, one set per ScanPath.
//
// WeightedSums: the plain sum of `count` bytes and the sum of each byte
// times its index (0, 1, ...), both modulo 2^32. From them follow the A and
// B sums of the weak key over many bytes at once, without the serial chain
// of pushing the bytes one by one (Append and Roll below).
//
// RollAndProbe: rolls a full window of n bytes over `count` positions (at
// step t byte leaving[t] leaves and entering[t] enters: A += y - x, then
// B += A - n * x) and probes the key filter for every step's window. The
// filter reads only the low 16 bits of A and B, so the vector paths roll
// sums of 16 bits, many windows per register; the exact sums of a step come
// from Roll when the window stops there. The probes of a batch do not
// depend on one another, so their cache misses overlap. It writes the steps
// whose window the filter may hold, in increasing order, and returns how
// many, and the exact sums after the last step.
//
// The paths differ in how many steps go at once (portable one, SSE2 eight,
// AVX2 sixteen), never in a result.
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
  std::uint32_t sumA;  // the exact sums before the first step
  std::uint32_t sumB;
  std::uint16_t* possible;  // count elements at most, written
  std::uint32_t endA = 0;   // written: the exact sums after the last step
  std::uint32_t endB = 0;
};

struct ScanKernels {
  void (*weightedSums)(const std::uint8_t* bytes, std::size_t count, std::uint32_t* plain,
                       std::uint32_t* indexed);
  std::size_t (*rollAndProbe)(RollJob& job, const KeyFilter::View& filter);
};

// The kernels of `path`. REQUIRES: the processor supports `path`.
const ScanKernels& KernelsFor(ScanPath path);

// The kernel sets, one per file (each SIMD file compiles its functions with
// a target attribute).
extern const ScanKernels kPortableKernels;
extern const ScanKernels kSse2Kernels;
extern const ScanKernels kAvx2Kernels;

// Appends y1 ... yL to a string whose sums are *sumA and *sumB:
// A' = A + sum(yj), B' = B + L * A + sum((L - j + 1) * yj).
inline void Append(const ScanKernels& kernels, const std::uint8_t* bytes, std::size_t count,
                   std::uint32_t* sumA, std::uint32_t* sumB) {
  std::uint32_t plain = 0;
  std::uint32_t indexed = 0;
  kernels.weightedSums(bytes, count, &plain, &indexed);
  const std::uint32_t total = static_cast<std::uint32_t>(count);
  *sumB += total * *sumA + (total * plain - indexed);
  *sumA += plain;
}

// Rolls a full window of n bytes `count` steps at once: the sums after
// step by step A += y - x, B += A - n * x with the bytes of `leaving` and
// `entering`. Over L steps B grows by the sums of the L new A values less
// n times those of x, and the new A values are A plus the running sums of
// y - x, so both follow from the weighted sums of x and y.
inline void Roll(const ScanKernels& kernels, const std::uint8_t* leaving,
                 const std::uint8_t* entering, std::size_t count, std::uint32_t n,
                 std::uint32_t* sumA, std::uint32_t* sumB) {
  std::uint32_t plainX = 0, indexedX = 0, plainY = 0, indexedY = 0;
  kernels.weightedSums(leaving, count, &plainX, &indexedX);
  kernels.weightedSums(entering, count, &plainY, &indexedY);
  const std::uint32_t total = static_cast<std::uint32_t>(count);
  *sumB += total * *sumA + (total * plainY - indexedY) - (total * plainX - indexedX) - n * plainX;
  *sumA += plainY - plainX;
}

// Rolls the windows [from, job.count) of `job` one at a time from the sums
// `a` and `b` of the window before `from`, leaving them the sums after the
// last step, and stores each window's filter word index and bits: the
// whole batch on the portable path, the tail that does not fill a vector on
// the others (whose sums hold only their low 16 bits).
inline void RollOneByOne(const RollJob& job, const KeyFilter::View& filter, std::size_t from,
                         std::uint32_t& a, std::uint32_t& b, std::uint32_t* wordIndexes,
                         std::uint32_t* bits) {
  for (std::size_t t = from; t < job.count; ++t) {
    const std::uint32_t x = job.leaving[t];
    a += job.entering[t] - x;
    b += a - job.n * x;
    const std::uint32_t hash = KeyFilter::Hash(a, b);
    wordIndexes[t] = hash >> filter.shift;
    bits[t] = KeyFilter::BitsOf(hash);
  }
}

// The probes of a batch whose word indexes and bits are computed, 64 at a
// time: the count of windows that pass (a loop the compiler may vectorise),
// and only when some do, their step numbers. No store depends on a probe's
// outcome, so the probes' loads all overlap.
inline std::size_t ProbeBatch(const KeyFilter::View& filter, const std::uint32_t* wordIndexes,
                              const std::uint32_t* bits, std::size_t count,
                              std::uint16_t* possible) {
  const std::uint32_t* words = filter.words;
  std::size_t found = 0;
  for (std::size_t base = 0; base < count; base += 64) {
    const std::size_t end = count - base < 64 ? count : base + 64;
    std::uint32_t passing = 0;
    for (std::size_t i = base; i < end; ++i) {
      passing += (bits[i] & ~words[wordIndexes[i]]) == 0 ? 1 : 0;
    }
    if (passing == 0) continue;
    for (std::size_t i = base; i < end; ++i) {
      if ((bits[i] & ~words[wordIndexes[i]]) == 0)
        possible[found++] = static_cast<std::uint16_t>(i);
    }
  }
  return found;
}

}  // namespace ZVK::Platform
