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

// Inclusive prefix sum of the eight 16-bit lanes of each 128-bit half.
ZVK_AVX2 __m256i PrefixSumPerHalf(__m256i v) {
  v = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
  v = _mm256_add_epi16(v, _mm256_slli_si256(v, 4));
  return _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
}

// Two streams of windows, one per 128-bit half: the low half rolls the
// batch's first part (steps 0, 1, ...), the high half its second part
// (steps half, half + 1, ...), eight steps of each per Step. Prefix sums
// and the carry of a stream's last sums then stay inside a half, with no
// lane-crossing shuffle on the serial chain of A and B.
class TwoStreams {
 public:
  ZVK_AVX2 TwoStreams(const RollJob& job, std::uint32_t midA, std::uint32_t midB,
                      const KeyFilter::View& filter, std::size_t half, std::uint32_t* wordIndexes,
                      std::uint32_t* bits)
      : a_(_mm256_setr_m128i(_mm_set1_epi16(static_cast<short>(job.sumA)),
                             _mm_set1_epi16(static_cast<short>(midA)))),
        b_(_mm256_setr_m128i(_mm_set1_epi16(static_cast<short>(job.sumB)),
                             _mm_set1_epi16(static_cast<short>(midB)))),
        n_(_mm256_set1_epi16(static_cast<short>(job.n))),
        shift_(_mm_cvtsi32_si128(static_cast<int>(filter.shift))),
        half_(half),
        wordIndexes_(wordIndexes),
        bits_(bits) {}

  // Steps t .. t + 7 of both streams; x and y hold their leaving and
  // entering bytes as 16-bit lanes (the first stream's in the low half).
  // The low 16 bits of the sums: with d = y - x the new A are A +
  // prefix(d); with e = A - n * x per step, the new B are B + prefix(e).
  // A step's bits are one bit per byte: the low three bits of each byte of
  // hash * kBitsMultiplier pick it from a table of the eight bits.
  ZVK_AVX2 void Step(__m256i x, __m256i y, std::size_t t) {
    const __m256i lastLane =
        _mm256_setr_epi8(14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14,
                         15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i hashMultiplier = _mm256_set1_epi32(static_cast<int>(KeyFilter::kHashMultiplier));
    const __m256i bitsMultiplier = _mm256_set1_epi32(static_cast<int>(KeyFilter::kBitsMultiplier));
    const __m256i bitOf =
        _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                         32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i lowThree = _mm256_set1_epi8(7);
    const __m256i newA = _mm256_add_epi16(a_, PrefixSumPerHalf(_mm256_sub_epi16(y, x)));
    const __m256i newB =
        _mm256_add_epi16(b_, PrefixSumPerHalf(_mm256_sub_epi16(newA, _mm256_mullo_epi16(x, n_))));
    a_ = _mm256_shuffle_epi8(newA, lastLane);
    b_ = _mm256_shuffle_epi8(newB, lastLane);
    // The unpacks leave steps t .. t + 3 of both streams in `low` and
    // t + 4 .. t + 7 in `high`.
    const __m256i hashLow = _mm256_mullo_epi32(_mm256_unpacklo_epi16(newA, newB), hashMultiplier);
    const __m256i hashHigh = _mm256_mullo_epi32(_mm256_unpackhi_epi16(newA, newB), hashMultiplier);
    Store(wordIndexes_ + t, _mm256_srl_epi32(hashLow, shift_), _mm256_srl_epi32(hashHigh, shift_));
    const __m256i spreadLow = _mm256_mullo_epi32(hashLow, bitsMultiplier);
    const __m256i spreadHigh = _mm256_mullo_epi32(hashHigh, bitsMultiplier);
    Store(bits_ + t, _mm256_shuffle_epi8(bitOf, _mm256_and_si256(spreadLow, lowThree)),
          _mm256_shuffle_epi8(bitOf, _mm256_and_si256(spreadHigh, lowThree)));
  }

  // The low 16 bits of the second stream's sums after its last step.
  ZVK_AVX2 std::uint32_t lastA() const { return HighHalfLane(a_); }
  ZVK_AVX2 std::uint32_t lastB() const { return HighHalfLane(b_); }

 private:
  ZVK_AVX2 static std::uint32_t HighHalfLane(__m256i v) {
    return static_cast<std::uint32_t>(_mm256_extract_epi16(v, 8)) & 0xFFFF;
  }

  // Stores steps t .. t + 7 of each stream in step order.
  ZVK_AVX2 void Store(std::uint32_t* at, __m256i low, __m256i high) const {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + half_),
                        _mm256_permute2x128_si256(low, high, 0x31));
  }

  __m256i a_;
  __m256i b_;
  const __m256i n_;
  const __m128i shift_;
  const std::size_t half_;
  std::uint32_t* const wordIndexes_;
  std::uint32_t* const bits_;
};

ZVK_AVX2 std::size_t RollAndProbeAvx2(RollJob& job, const KeyFilter::View& filter) {
  std::uint32_t wordIndexes[KeyFilter::kMaxBatch];
  std::uint32_t bits[KeyFilter::kMaxBatch];
  // The batch splits into two streams of `half` steps (a multiple of eight)
  // and a tail of fewer than sixteen steps. The second stream starts from
  // the exact sums at step `half`, which follow from the first part's
  // bytes, as do the sums after the batch from the rest.
  const std::size_t half = job.count / 16 * 8;
  std::uint32_t midA = job.sumA;
  std::uint32_t midB = job.sumB;
  Roll(kAvx2Kernels, job.leaving, job.entering, half, job.n, &midA, &midB);
  TwoStreams streams(job, midA, midB, filter, half, wordIndexes, bits);
  const __m256i zero = _mm256_setzero_si256();
  std::size_t t = 0;
  for (; t + 16 <= half; t += 16) {
    const __m256i x = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(job.leaving + half + t),
                                          reinterpret_cast<const __m128i*>(job.leaving + t));
    const __m256i y = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(job.entering + half + t),
                                          reinterpret_cast<const __m128i*>(job.entering + t));
    streams.Step(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(y, zero), t);
    streams.Step(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi8(y, zero), t + 8);
  }
  if (t < half) {
    const __m256i x = _mm256_setr_m128i(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(job.leaving + t)),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(job.leaving + half + t)));
    const __m256i y = _mm256_setr_m128i(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(job.entering + t)),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(job.entering + half + t)));
    streams.Step(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(y, zero), t);
  }
  // With no stream steps (half == 0) these are the batch's first sums.
  std::uint32_t a = streams.lastA();
  std::uint32_t b = streams.lastB();
  RollOneByOne(job, filter, 2 * half, a, b, wordIndexes, bits);
  job.endA = midA;
  job.endB = midB;
  Roll(kAvx2Kernels, job.leaving + half, job.entering + half, job.count - half, job.n, &job.endA,
       &job.endB);
  return ProbeBatch(filter, wordIndexes, bits, job.count, job.possible);
}

}  // namespace

const ScanKernels kAvx2Kernels = {&WeightedSumsAvx2, &RollAndProbeAvx2};

}  // namespace ZVK::Platform
