// The AVX2 kernels: eight steps at a time. Every function here carries the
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

ZVK_AVX2 void AppendAvx2(const std::uint8_t* bytes, std::size_t count, std::uint32_t* sumA,
                         std::uint32_t* sumB) {
  // As the SSE2 kernel, with steps of 32 bytes: vpsadbw gives each step's
  // sum, vpmaddwd its sum weighted by the index within the step.
  const std::uint32_t total = static_cast<std::uint32_t>(count);
  std::uint32_t plain = 0;
  std::uint32_t indexed = 0;
  std::size_t done = 0;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lowWeights =
      _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m256i highWeights =
      _mm256_setr_epi16(16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  __m256i stepSums = zero;     // S, four 64-bit lanes
  __m256i earlierSums = zero;  // T, four 64-bit lanes
  __m256i weighted = zero;     // eight 32-bit lanes
  const std::size_t steps = count / 32;
  for (std::size_t k = 0; k < steps; ++k) {
    const std::uint8_t* step = bytes + 32 * k;
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(step));
    const __m256i low =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(step)));
    const __m256i high =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(step + 16)));
    earlierSums = _mm256_add_epi64(earlierSums, stepSums);
    stepSums = _mm256_add_epi64(stepSums, _mm256_sad_epu8(v, zero));
    weighted = _mm256_add_epi32(weighted, _mm256_add_epi32(_mm256_madd_epi16(low, lowWeights),
                                                           _mm256_madd_epi16(high, highWeights)));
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
  *sumB += total * *sumA + (total * plain - indexed);
  *sumA += plain;
}

// Eight bytes as eight 32-bit lanes.
ZVK_AVX2 __m256i WidenEight(const std::uint8_t* bytes) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
}

// Inclusive prefix sum of eight 32-bit lanes: within each half, then the
// low half's total added to every lane of the high half.
ZVK_AVX2 __m256i PrefixSum(__m256i v) {
  v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
  v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
  const __m256i lowTotal = _mm256_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
  return _mm256_add_epi32(v, _mm256_permute2x128_si256(lowTotal, lowTotal, 0x08));
}

ZVK_AVX2 std::size_t RollAndProbeAvx2(const RollJob& job, const KeyFilter::View& filter) {
  std::uint32_t wordIndexes[KeyFilter::kMaxBatch];
  std::uint32_t maskIndexes[KeyFilter::kMaxBatch];
  const __m256i nVector = _mm256_set1_epi32(static_cast<int>(job.n));
  const __m256i low24 = _mm256_set1_epi32(0xFFFFFF);
  const __m256i multiplierA = _mm256_set1_epi32(static_cast<int>(KeyFilter::kMultiplierA));
  const __m256i multiplierB = _mm256_set1_epi32(static_cast<int>(KeyFilter::kMultiplierB));
  const __m256i oddLanes = _mm256_setr_epi32(0, -1, 0, -1, 0, -1, 0, -1);
  const __m256i indexMask = _mm256_set1_epi32(static_cast<int>(filter.indexMask));
  constexpr int kMaskMax = KeyFilter::kBitMaskCount - 1;
  const __m256i evenMaskIndex =
      _mm256_setr_epi32(kMaskMax, 0, kMaskMax, 0, kMaskMax, 0, kMaskMax, 0);
  const __m256i oddMaskIndex =
      _mm256_setr_epi32(0, kMaskMax, 0, kMaskMax, 0, kMaskMax, 0, kMaskMax);
  const __m256i lastLane = _mm256_set1_epi32(7);
  __m256i a = _mm256_set1_epi32(static_cast<int>(job.sumA));
  __m256i b = _mm256_set1_epi32(static_cast<int>(job.sumB));
  std::size_t t = 0;
  for (; t + 8 <= job.count; t += 8) {
    const __m256i x = WidenEight(job.leaving + t);
    const __m256i y = WidenEight(job.entering + t);
    const __m256i newA = _mm256_add_epi32(a, PrefixSum(_mm256_sub_epi32(y, x)));
    const __m256i newB =
        _mm256_add_epi32(b, PrefixSum(_mm256_sub_epi32(newA, _mm256_mullo_epi32(x, nVector))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(job.sumsA + t), newA);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(job.sumsB + t), newB);
    a = _mm256_permutevar8x32_epi32(newA, lastLane);
    b = _mm256_permutevar8x32_epi32(newB, lastLane);
    // Even lanes, then odd lanes, as 64-bit mixed keys.
    const __m256i a24 = _mm256_and_si256(newA, low24);
    const __m256i b24 = _mm256_and_si256(newB, low24);
    const __m256i even =
        _mm256_add_epi64(_mm256_mul_epu32(a24, multiplierA), _mm256_mul_epu32(b24, multiplierB));
    const __m256i odd = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a24, 32), multiplierA),
                                         _mm256_mul_epu32(_mm256_srli_epi64(b24, 32), multiplierB));
    const __m256i words =
        _mm256_or_si256(_mm256_srli_epi64(even, 32), _mm256_and_si256(odd, oddLanes));
    const __m256i masks =
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi64(even, 20), evenMaskIndex),
                        _mm256_and_si256(_mm256_slli_epi64(odd, 12), oddMaskIndex));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(wordIndexes + t),
                        _mm256_and_si256(words, indexMask));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(maskIndexes + t), masks);
  }
  const std::uint32_t lastA = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(a));
  const std::uint32_t lastB = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(b));
  RollOneByOne(job, filter, t, lastA, lastB, wordIndexes, maskIndexes);
  return ProbeBatch(filter, wordIndexes, maskIndexes, job.count, job.possible);
}

}  // namespace

const ScanKernels kAvx2Kernels = {&AppendAvx2, &RollAndProbeAvx2};

}  // namespace ZVK::Platform
