// Block update of the weak-key sums. Built with full optimisation (see
// CMakeLists.txt): this loop runs over every byte that a scan pushes into an
// empty window.
#include "solstice/window_sums.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZVK::Platform {

void AppendToSums(const std::uint8_t* bytes, std::size_t count, std::uint32_t* sumA,
                  std::uint32_t* sumB) {
  // For a piece at offset o of the L bytes, with local indexes j, the
  // weights are L - o - j: so the piece adds (L - o) * sum(y) - sum(j * y).
  // Pieces of 4096 bytes keep sum(j * y) below 2^31 and j within 16 bits,
  // which lets the compiler use 16-bit multiply-add instructions (pmaddwd).
  constexpr std::size_t kPiece = 4096;
  const std::uint32_t total = static_cast<std::uint32_t>(count);
  std::uint32_t plainAll = 0;
  std::uint32_t weighted = 0;
  for (std::size_t offset = 0; offset < count; offset += kPiece) {
    const std::size_t length = std::min(kPiece, count - offset);
    const std::uint8_t* piece = bytes + offset;
    std::uint32_t plain = 0;
    std::int32_t local = 0;
    for (std::size_t j = 0; j < length; ++j) {
      plain += piece[j];
      local += static_cast<std::int32_t>(static_cast<std::int16_t>(j)) *
               static_cast<std::int16_t>(piece[j]);
    }
    weighted += (total - static_cast<std::uint32_t>(offset)) * plain -
                static_cast<std::uint32_t>(local);
    plainAll += plain;
  }
  *sumB += total * *sumA + weighted;
  *sumA += plainAll;
}

namespace {

void RollSumsOneByOne(const std::uint8_t* leaving, const std::uint8_t* entering,
                      std::size_t count, std::uint32_t n, std::uint32_t* sumA, std::uint32_t* sumB,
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
