// The SSE2 kernels: eight steps at a time. Every function here carries the
// sse2 target attribute, so a 32-bit build whose baseline lacks SSE2 still
// has them, and runs them only when CPUID reports SSE2.
#include <emmintrin.h>

#include "solstice/scan_kernels.h"

#define ZVK_SSE2 __attribute__((target("sse2")))

namespace ZVK::Platform {
namespace {

ZVK_SSE2 std::uint32_t Low32(__m128i v) { return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v)); }

ZVK_SSE2 void WeightedSumsSse2(const std::uint8_t* bytes, std::size_t count,
                               std::uint32_t* plainOut, std::uint32_t* indexedOut) {
  // Sixteen bytes per step: psadbw gives their sum, pmaddwd their sum
  // weighted by the index within the step. With s(k) the sum of step k,
  // sum(i * y) = 16 * sum(k * s(k)) + sum of the weighted sums, and
  // sum(k * s(k)) = (steps - 1) * S - T, where T adds up, at every step,
  // the sum of the steps before it.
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
  *plainOut = plain;
  *indexedOut = indexed;
}

// Eight bytes as eight 16-bit lanes.
ZVK_SSE2 __m128i WidenEight(const std::uint8_t* bytes) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)),
                           _mm_setzero_si128());
}

// Inclusive prefix sum of eight 16-bit lanes.
ZVK_SSE2 __m128i PrefixSum(__m128i v) {
  v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
  v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
  return _mm_add_epi16(v, _mm_slli_si128(v, 8));
}

// Lane 7 of eight 16-bit lanes in every lane.
ZVK_SSE2 __m128i LastLane(__m128i v) {
  return _mm_shuffle_epi32(_mm_shufflehi_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)),
                           _MM_SHUFFLE(3, 3, 3, 3));
}

// The low 32 bits of v * c per lane (SSE2 multiplies only lanes 0 and 2 at
// once).
ZVK_SSE2 __m128i MultiplyLow(__m128i v, __m128i c) {
  const __m128i even = _mm_mul_epu32(v, c);
  const __m128i odd = _mm_mul_epu32(_mm_srli_si128(v, 4), c);
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// KeyFilter::BitsOf of four hashes: per byte of hash * kBitsMultiplier,
// the bit its low three bits name, built one of those bits at a time (a
// byte's 1 moves up by 1, 2 and 4 where the bit is set; it never leaves
// its byte, so the 16-bit shifts carry nothing into the next one).
ZVK_SSE2 __m128i BitsOf(__m128i hashes, __m128i bitsMultiplier) {
  const __m128i spread = MultiplyLow(hashes, bitsMultiplier);
  __m128i bits = _mm_set1_epi8(1);
  const __m128i plane0 = _mm_set1_epi8(1);
  const __m128i plane1 = _mm_set1_epi8(2);
  const __m128i plane2 = _mm_set1_epi8(4);
  __m128i set = _mm_cmpeq_epi8(_mm_and_si128(spread, plane0), plane0);
  bits = _mm_or_si128(_mm_andnot_si128(set, bits), _mm_and_si128(set, _mm_slli_epi16(bits, 1)));
  set = _mm_cmpeq_epi8(_mm_and_si128(spread, plane1), plane1);
  bits = _mm_or_si128(_mm_andnot_si128(set, bits), _mm_and_si128(set, _mm_slli_epi16(bits, 2)));
  set = _mm_cmpeq_epi8(_mm_and_si128(spread, plane2), plane2);
  return _mm_or_si128(_mm_andnot_si128(set, bits), _mm_and_si128(set, _mm_slli_epi16(bits, 4)));
}

ZVK_SSE2 std::size_t RollAndProbeSse2(RollJob& job, const KeyFilter::View& filter) {
  std::uint32_t wordIndexes[KeyFilter::kMaxBatch];
  std::uint32_t bits[KeyFilter::kMaxBatch];
  // The low 16 bits of the sums, eight steps at once: with d = y - x, the
  // eight new A are A + prefix(d); with e = A - n * x per step, the eight
  // new B are B + prefix(e). Each step's (B << 16) | A is its key for the
  // filter.
  const __m128i nVector = _mm_set1_epi16(static_cast<short>(job.n));
  const __m128i multiplier = _mm_set1_epi32(static_cast<int>(KeyFilter::kHashMultiplier));
  const __m128i bitsMultiplier = _mm_set1_epi32(static_cast<int>(KeyFilter::kBitsMultiplier));
  const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(filter.shift));
  __m128i a = _mm_set1_epi16(static_cast<short>(job.sumA));
  __m128i b = _mm_set1_epi16(static_cast<short>(job.sumB));
  std::size_t t = 0;
  for (; t + 8 <= job.count; t += 8) {
    const __m128i x = WidenEight(job.leaving + t);
    const __m128i y = WidenEight(job.entering + t);
    const __m128i newA = _mm_add_epi16(a, PrefixSum(_mm_sub_epi16(y, x)));
    const __m128i newB =
        _mm_add_epi16(b, PrefixSum(_mm_sub_epi16(newA, _mm_mullo_epi16(x, nVector))));
    a = LastLane(newA);
    b = LastLane(newB);
    const __m128i low = MultiplyLow(_mm_unpacklo_epi16(newA, newB), multiplier);
    const __m128i high = MultiplyLow(_mm_unpackhi_epi16(newA, newB), multiplier);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bits + t), BitsOf(low, bitsMultiplier));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bits + t + 4), BitsOf(high, bitsMultiplier));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(wordIndexes + t), _mm_srl_epi32(low, shift));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(wordIndexes + t + 4), _mm_srl_epi32(high, shift));
  }
  std::uint32_t lastA = Low32(a) & 0xFFFF;
  std::uint32_t lastB = Low32(b) & 0xFFFF;
  RollOneByOne(job, filter, t, lastA, lastB, wordIndexes, bits);
  // The lanes held 16 bits; the exact sums come from the bytes.
  job.endA = job.sumA;
  job.endB = job.sumB;
  Roll(kSse2Kernels, job.leaving, job.entering, job.count, job.n, &job.endA, &job.endB);
  return ProbeBatch(filter, wordIndexes, bits, job.count, job.possible);
}

}  // namespace

const ScanKernels kSse2Kernels = {&WeightedSumsSse2, &RollAndProbeSse2};

}  // namespace ZVK::Platform
