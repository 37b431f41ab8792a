// Block update of the weak-key sums. Built with full optimisation (see
// CMakeLists.txt): this loop runs over every byte that a scan pushes into an
// empty window.
#include "solstice/window_sums.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace ZVK::Platform {

void AppendToSums(const std::uint8_t* bytes, std::size_t count, std::uint32_t* sumA,
                  std::uint32_t* sumB) {
  // With i the index of a byte among the `count` appended, its weight is
  // count - i, so B grows by count * A + sum((count - i) * y) and A by
  // sum(y). Everything is modulo 2^32.
  const std::uint32_t total = static_cast<std::uint32_t>(count);
  std::uint32_t plain = 0;    // sum(y)
  std::uint32_t indexed = 0;  // sum(i * y)
  std::size_t done = 0;
#if defined(__SSE2__)
  // Sixteen bytes per step: psadbw gives their sum, pmaddwd their sum
  // weighted by the index within the step. With s(k) the sum of step k,
  // sum(i * y) = 16 * sum(k * s(k)) + sum of the weighted sums, and
  // sum(k * s(k)) = (steps - 1) * S - T, where T adds up, at every step,
  // the sum of the steps before it.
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
    const auto low32 = [](__m128i v) { return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v)); };
    const std::uint32_t s = low32(stepSums) + low32(_mm_srli_si128(stepSums, 8));
    const std::uint32_t t = low32(earlierSums) + low32(_mm_srli_si128(earlierSums, 8));
    const __m128i w2 = _mm_add_epi32(weighted, _mm_srli_si128(weighted, 8));
    const std::uint32_t w = low32(_mm_add_epi32(w2, _mm_srli_si128(w2, 4)));
    const std::uint32_t stepWeighted = static_cast<std::uint32_t>(steps - 1) * s - t;
    plain = s;
    indexed = 16 * stepWeighted + w;
    done = 16 * steps;
  }
#endif
  for (std::size_t i = done; i < count; ++i) {
    plain += bytes[i];
    indexed += static_cast<std::uint32_t>(i) * bytes[i];
  }
  *sumB += total * *sumA + (total * plain - indexed);
  *sumA += plain;
}

namespace {

void RollSumsOneByOne(const std::uint8_t* leaving, const std::uint8_t* entering, std::size_t count,
                      std::uint32_t n, std::uint32_t* sumA, std::uint32_t* sumB,
                      std::uint32_t* sumsA, std::uint32_t* sumsB) {
  std::uint32_t a = *sumA;
  std::uint32_t b = *sumB;
  for (std::size_t t = 0; t < count; ++t) {
    const std::uint32_t x = leaving[t];
    a += entering[t] - x;
    b += a - n * x;
    sumsA[t] = a;
    sumsB[t] = b;
  }
  *sumA = a;
  *sumB = b;
}

#if defined(__SSE2__)

// Four bytes from `bytes` as four 32-bit lanes.
__m128i WidenFour(const std::uint8_t* bytes) {
  std::int32_t packed;
  std::memcpy(&packed, bytes, sizeof packed);
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero);
}

// Inclusive prefix sum of four 32-bit lanes.
__m128i PrefixSum(__m128i v) {
  v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
  return _mm_add_epi32(v, _mm_slli_si128(v, 8));
}

// n * x per lane, modulo 2^32 (SSE2 multiplies only lanes 0 and 2 at once).
__m128i TimesN(__m128i x, __m128i n) {
  const __m128i even = _mm_mul_epu32(x, n);
  const __m128i odd = _mm_mul_epu32(_mm_srli_si128(x, 4), n);
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

#endif

}  // namespace

void RollSums(const std::uint8_t* leaving, const std::uint8_t* entering, std::size_t count,
              std::uint32_t n, std::uint32_t* sumA, std::uint32_t* sumB, std::uint32_t* sumsA,
              std::uint32_t* sumsB) {
  std::size_t done = 0;
#if defined(__SSE2__)
  // Four steps at once: with d = y - x, the four new A are A + prefix(d);
  // with e = A - n * x per step, the four new B are B + prefix(e).
  const __m128i nVector = _mm_set1_epi32(static_cast<int>(n));
  __m128i a = _mm_set1_epi32(static_cast<int>(*sumA));
  __m128i b = _mm_set1_epi32(static_cast<int>(*sumB));
  for (; done + 4 <= count; done += 4) {
    const __m128i x = WidenFour(leaving + done);
    const __m128i y = WidenFour(entering + done);
    const __m128i newA = _mm_add_epi32(a, PrefixSum(_mm_sub_epi32(y, x)));
    const __m128i newB = _mm_add_epi32(b, PrefixSum(_mm_sub_epi32(newA, TimesN(x, nVector))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sumsA + done), newA);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sumsB + done), newB);
    a = _mm_shuffle_epi32(newA, _MM_SHUFFLE(3, 3, 3, 3));
    b = _mm_shuffle_epi32(newB, _MM_SHUFFLE(3, 3, 3, 3));
  }
  *sumA = static_cast<std::uint32_t>(_mm_cvtsi128_si32(a));
  *sumB = static_cast<std::uint32_t>(_mm_cvtsi128_si32(b));
#endif
  RollSumsOneByOne(leaving + done, entering + done, count - done, n, sumA, sumB, sumsA + done,
                   sumsB + done);
}

}  // namespace ZVK::Platform
