// The AVX2 kernels: sixteen steps at a time. Every function here carries the
// avx2 target attribute and is reached only through KernelsFor after
// ChooseScanPath found AVX2, so the library's baseline stays what its build
// sets.
#include <immintrin.h>

#include "solstice/scan_kernels.h"

#define ZVK_AVX2 __attribute__((target("avx2")))

namespace ZVK::Platform {
namespace {

ZVK_AVX2 std::uint32_t Low32(__m128i v) { return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v)); }

ZVK_AVX2 __m128i AddHalves(__m256i v) {
  return _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

ZVK_AVX2 void WeightedSumsAvx2(const std::uint8_t* bytes, std::size_t count,
                               std::uint32_t* plainOut, std::uint32_t* indexedOut) {
  // As the SSE2 kernel, with steps of 32 bytes: vpsadbw gives each step's
  // sum, vpmaddubsw and vpmaddwd its sum weighted by the index within the
  // step (a pair of bytes weighs at most 255 * (31 + 30), which fits the
  // 16-bit sums of vpmaddubsw).
  std::uint32_t plain = 0;
  std::uint32_t indexed = 0;
  std::size_t done = 0;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i weights =
      _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  const __m256i ones = _mm256_set1_epi16(1);
  __m256i stepSums = zero;     // S, four 64-bit lanes
  __m256i earlierSums = zero;  // T, four 64-bit lanes
  __m256i weighted = zero;     // eight 32-bit lanes
  const std::size_t steps = count / 32;
  for (std::size_t k = 0; k < steps; ++k) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * k));
    earlierSums = _mm256_add_epi64(earlierSums, stepSums);
    stepSums = _mm256_add_epi64(stepSums, _mm256_sad_epu8(v, zero));
    weighted =
        _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
  }
  if (steps > 0) {
    const __m128i s2 = AddHalves(stepSums);
    const __m128i t2 = AddHalves(earlierSums);
    const std::uint32_t s = Low32(s2) + Low32(_mm_srli_si128(s2, 8));
    const std::uint32_t t = Low32(t2) + Low32(_mm_srli_si128(t2, 8));
    const __m128i w4 =
        _mm_add_epi32(_mm256_castsi256_si128(weighted), _mm256_extracti128_si256(weighted, 1));
    const __m128i w2 = _mm_add_epi32(w4, _mm_srli_si128(w4, 8));
    const std::uint32_t w = Low32(_mm_add_epi32(w2, _mm_srli_si128(w2, 4)));
    plain = s;
    indexed = 32 * (static_cast<std::uint32_t>(steps - 1) * s - t) + w;
    done = 32 * steps;
  }
  for (std::size_t i = done; i < count; ++i) {
    plain += bytes[i];
    indexed += static_cast<std::uint32_t>(i) * bytes[i];
  }
  *plainOut = plain;
  *indexedOut = indexed;
}

// Inclusive prefix sum of sixteen 16-bit lanes: within each half, then the
// low half's total (lane 7, which `lastOfHalf` spreads over each half)
// added to every lane of the high half.
ZVK_AVX2 __m256i PrefixSum(__m256i v, __m256i lastOfHalf) {
  v = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
  v = _mm256_add_epi16(v, _mm256_slli_si256(v, 4));
  v = _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
  const __m256i halfTotals = _mm256_shuffle_epi8(v, lastOfHalf);
  return _mm256_add_epi16(v, _mm256_permute2x128_si256(halfTotals, halfTotals, 0x08));
}

// Lane 15 of sixteen 16-bit lanes in every lane.
ZVK_AVX2 __m256i LastLane(__m256i v, __m256i lastOfHalf) {
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, lastOfHalf), 0xFF);
}

// Stores eight 32-bit lanes of windows {0..3, 8..11} and eight of windows
// {4..7, 12..15} (as the 16-bit unpacks leave them) in window order.
ZVK_AVX2 void StoreInOrder(std::uint32_t* at, __m256i first, __m256i second) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(first));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 4), _mm256_castsi256_si128(second));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 8), _mm256_extracti128_si256(first, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 12), _mm256_extracti128_si256(second, 1));
}

ZVK_AVX2 std::size_t RollAndProbeAvx2(RollJob& job, const KeyFilter::View& filter) {
  std::uint32_t wordIndexes[KeyFilter::kMaxBatch];
  std::uint32_t bits[KeyFilter::kMaxBatch];
  // The low 16 bits of the sums, sixteen steps at once, as in the SSE2
  // kernel. A step's bits are one bit per byte: the low three bits of each
  // byte of hash * kBitsMultiplier pick it from a table of the eight bits.
  const __m256i nVector = _mm256_set1_epi16(static_cast<short>(job.n));
  const __m256i lastOfHalf =
      _mm256_setr_epi8(14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14,
                       15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15);
  const __m256i hashMultiplier = _mm256_set1_epi32(static_cast<int>(KeyFilter::kHashMultiplier));
  const __m256i bitsMultiplier = _mm256_set1_epi32(static_cast<int>(KeyFilter::kBitsMultiplier));
  const __m256i lowThree = _mm256_set1_epi8(7);
  const __m256i bitOf =
      _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                       32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(filter.shift));
  __m256i a = _mm256_set1_epi16(static_cast<short>(job.sumA));
  __m256i b = _mm256_set1_epi16(static_cast<short>(job.sumB));
  std::size_t t = 0;
  for (; t + 16 <= job.count; t += 16) {
    const __m256i x =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(job.leaving + t)));
    const __m256i y =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(job.entering + t)));
    const __m256i newA = _mm256_add_epi16(a, PrefixSum(_mm256_sub_epi16(y, x), lastOfHalf));
    const __m256i newB = _mm256_add_epi16(
        b, PrefixSum(_mm256_sub_epi16(newA, _mm256_mullo_epi16(x, nVector)), lastOfHalf));
    a = LastLane(newA, lastOfHalf);
    b = LastLane(newB, lastOfHalf);
    const __m256i hashLow = _mm256_mullo_epi32(_mm256_unpacklo_epi16(newA, newB), hashMultiplier);
    const __m256i hashHigh = _mm256_mullo_epi32(_mm256_unpackhi_epi16(newA, newB), hashMultiplier);
    StoreInOrder(wordIndexes + t, _mm256_srl_epi32(hashLow, shift),
                 _mm256_srl_epi32(hashHigh, shift));
    const __m256i spreadLow = _mm256_mullo_epi32(hashLow, bitsMultiplier);
    const __m256i spreadHigh = _mm256_mullo_epi32(hashHigh, bitsMultiplier);
    StoreInOrder(bits + t, _mm256_shuffle_epi8(bitOf, _mm256_and_si256(spreadLow, lowThree)),
                 _mm256_shuffle_epi8(bitOf, _mm256_and_si256(spreadHigh, lowThree)));
  }
  const std::uint32_t lastA = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(a)) & 0xFFFF;
  const std::uint32_t lastB = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(b)) & 0xFFFF;
  return FinishVectorBatch(kAvx2Kernels, job, filter, t, lastA, lastB, wordIndexes, bits);
}

}  // namespace

const ScanKernels kAvx2Kernels = {&WeightedSumsAvx2, &RollAndProbeAvx2};

}  // namespace ZVK::Platform
