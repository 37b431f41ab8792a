// The SSE2 kernels: four steps at a time. Every function here carries the
// sse2 target attribute, so a 32-bit build whose baseline lacks SSE2 still
// has them, and runs them only when CPUID reports SSE2.
#include <emmintrin.h>

#include <cstring>

#include "solstice/scan_kernels.h"

#define ZVK_SSE2 __attribute__((target("sse2")))

namespace ZVK::Platform {
namespace {

ZVK_SSE2 std::uint32_t Low32(__m128i v) { return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v)); }

ZVK_SSE2 void AppendSse2(const std::uint8_t* bytes, std::size_t count, std::uint32_t* sumA,
                         std::uint32_t* sumB) {
  // Sixteen bytes per step: psadbw gives their sum, pmaddwd their sum
  // weighted by the index within the step. With s(k) the sum of step k,
  // sum(i * y) = 16 * sum(k * s(k)) + sum of the weighted sums, and
  // sum(k * s(k)) = (steps - 1) * S - T, where T adds up, at every step,
  // the sum of the steps before it.
  const std::uint32_t total = static_cast<std::uint32_t>(count);
  std::uint32_t plain = 0;
  std::uint32_t indexed = 0;
  std::size_t done = 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowWeights = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  const __m128i highWeights = _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15);
  __m128i stepSums = zero;     // S, two 64-bit lanes
  __m128i earlierSums = zero;  // T, two 64-bit lanes
  __m128i weighted = zero;     // four 32-bit lanes
  const std::size_t steps = count / 16;
  for (std::size_t k = 0; k < steps; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    earlierSums = _mm_add_epi64(earlierSums, stepSums);
    stepSums = _mm_add_epi64(stepSums, _mm_sad_epu8(v, zero));
    weighted = _mm_add_epi32(
        weighted, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), lowWeights),
                                _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), highWeights)));
  }
  if (steps > 0) {
    const std::uint32_t s = Low32(stepSums) + Low32(_mm_srli_si128(stepSums, 8));
    const std::uint32_t t = Low32(earlierSums) + Low32(_mm_srli_si128(earlierSums, 8));
    const __m128i w2 = _mm_add_epi32(weighted, _mm_srli_si128(weighted, 8));
    const std::uint32_t w = Low32(_mm_add_epi32(w2, _mm_srli_si128(w2, 4)));
    plain = s;
    indexed = 16 * (static_cast<std::uint32_t>(steps - 1) * s - t) + w;
    done = 16 * steps;
  }
  for (std::size_t i = done; i < count; ++i) {
    plain += bytes[i];
    indexed += static_cast<std::uint32_t>(i) * bytes[i];
  }
  *sumB += total * *sumA + (total * plain - indexed);
  *sumA += plain;
}

// Four bytes as four 32-bit lanes.
ZVK_SSE2 __m128i WidenFour(const std::uint8_t* bytes) {
  std::int32_t packed;
  std::memcpy(&packed, bytes, sizeof packed);
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero);
}

// Inclusive prefix sum of four 32-bit lanes.
ZVK_SSE2 __m128i PrefixSum(__m128i v) {
  v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
  return _mm_add_epi32(v, _mm_slli_si128(v, 8));
}

// n * x per lane, modulo 2^32 (SSE2 multiplies only lanes 0 and 2 at once).
ZVK_SSE2 __m128i TimesN(__m128i x, __m128i n) {
  const __m128i even = _mm_mul_epu32(x, n);
  const __m128i odd = _mm_mul_epu32(_mm_srli_si128(x, 4), n);
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

ZVK_SSE2 std::size_t RollAndProbeSse2(const RollJob& job, const KeyFilter::View& filter) {
  std::uint32_t wordIndexes[KeyFilter::kMaxBatch];
  std::uint32_t maskIndexes[KeyFilter::kMaxBatch];
  // The sums, four steps at once: with d = y - x, the four new A are
  // A + prefix(d); with e = A - n * x per step, the four new B are
  // B + prefix(e). The word and mask of each step's key come with them.
  const __m128i nVector = _mm_set1_epi32(static_cast<int>(job.n));
  const __m128i low24 = _mm_set1_epi32(0xFFFFFF);
  const __m128i multiplierA = _mm_set1_epi32(static_cast<int>(KeyFilter::kMultiplierA));
  const __m128i multiplierB = _mm_set1_epi32(static_cast<int>(KeyFilter::kMultiplierB));
  const __m128i oddLanes = _mm_setr_epi32(0, -1, 0, -1);
  const __m128i indexMask = _mm_set1_epi32(static_cast<int>(filter.indexMask));
  constexpr int kMaskMax = KeyFilter::kBitMaskCount - 1;
  const __m128i evenMaskIndex = _mm_setr_epi32(kMaskMax, 0, kMaskMax, 0);
  const __m128i oddMaskIndex = _mm_setr_epi32(0, kMaskMax, 0, kMaskMax);
  __m128i a = _mm_set1_epi32(static_cast<int>(job.sumA));
  __m128i b = _mm_set1_epi32(static_cast<int>(job.sumB));
  std::size_t t = 0;
  for (; t + 4 <= job.count; t += 4) {
    const __m128i x = WidenFour(job.leaving + t);
    const __m128i y = WidenFour(job.entering + t);
    const __m128i newA = _mm_add_epi32(a, PrefixSum(_mm_sub_epi32(y, x)));
    const __m128i newB = _mm_add_epi32(b, PrefixSum(_mm_sub_epi32(newA, TimesN(x, nVector))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(job.sumsA + t), newA);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(job.sumsB + t), newB);
    a = _mm_shuffle_epi32(newA, _MM_SHUFFLE(3, 3, 3, 3));
    b = _mm_shuffle_epi32(newB, _MM_SHUFFLE(3, 3, 3, 3));
    // Lanes 0 and 2, then 1 and 3, as 64-bit mixed keys.
    const __m128i a24 = _mm_and_si128(newA, low24);
    const __m128i b24 = _mm_and_si128(newB, low24);
    const __m128i even =
        _mm_add_epi64(_mm_mul_epu32(a24, multiplierA), _mm_mul_epu32(b24, multiplierB));
    const __m128i odd = _mm_add_epi64(_mm_mul_epu32(_mm_srli_si128(a24, 4), multiplierA),
                                      _mm_mul_epu32(_mm_srli_si128(b24, 4), multiplierB));
    const __m128i words = _mm_or_si128(_mm_srli_epi64(even, 32), _mm_and_si128(odd, oddLanes));
    const __m128i masks = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(even, 20), evenMaskIndex),
                                       _mm_and_si128(_mm_slli_epi64(odd, 12), oddMaskIndex));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(wordIndexes + t), _mm_and_si128(words, indexMask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(maskIndexes + t), masks);
  }
  const std::uint32_t lastA = Low32(a);
  const std::uint32_t lastB = Low32(b);
  RollOneByOne(job, filter, t, lastA, lastB, wordIndexes, maskIndexes);
  return ProbeBatch(filter, wordIndexes, maskIndexes, job.count, job.possible);
}

}  // namespace

const ScanKernels kSse2Kernels = {&AppendSse2, &RollAndProbeSse2};

}  // namespace ZVK::Platform
