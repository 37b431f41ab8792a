// Sizing of the membership filter.
#include "solstice/key_filter.h"

#include <bit>
#include <new>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace ZVK::Platform {
namespace {

constexpr unsigned kMinWordBits = 6;  // 64 words, 512 bytes
constexpr std::uint64_t kWordsInCache = 16384;
// The index takes bits 32 to 55 of the mixed key (which is below 2^57), and
// the words must fit the address space.
constexpr unsigned kMaxWordBits = sizeof(std::size_t) >= 8 ? 24 : 22;

}  // namespace

KeyFilter::KeyFilter()
    : words_(std::size_t{1} << kMinWordBits, 0),
      indexMask_((std::uint64_t{1} << kMinWordBits) - 1) {}

bool KeyFilter::Resize(std::size_t keyCount) {
  unsigned wordBits = kMinWordBits;
  // One word per key while the words fit the processor's second-level
  // cache (128 KiB and less); beyond that one word per two keys, whose
  // extra false positives cost less than the cache misses of a filter twice
  // the size.
  const std::uint64_t wanted = keyCount <= kWordsInCache ? keyCount : keyCount / 2;
  while (wordBits < kMaxWordBits && (std::uint64_t{1} << wordBits) < wanted) ++wordBits;
  try {
    std::vector<std::uint64_t> words(std::size_t{1} << wordBits, 0);
    words_.swap(words);
    indexMask_ = (std::uint64_t{1} << wordBits) - 1;
    return true;
  } catch (const std::bad_alloc&) {
    // Words with every bit set let every key through. The vector already
    // holds at least 64 words, so this needs no allocation.
    words_.assign(std::size_t{1} << kMinWordBits, ~std::uint64_t{0});
    indexMask_ = (std::uint64_t{1} << kMinWordBits) - 1;
    return false;
  }
}

std::size_t KeyFilter::FirstPossible(const std::uint32_t* sumsA, const std::uint32_t* sumsB,
                                     std::size_t count) const {
  // First the words and masks of the whole batch, then the probes: they do
  // not depend on one another, so their cache misses overlap.
  std::uint32_t wordIndexes[kMaxBatch];
  std::uint32_t maskIndexes[kMaxBatch];
  std::size_t t = 0;
#if defined(__SSE2__)
  const __m128i low24 = _mm_set1_epi32(0xFFFFFF);
  const __m128i multiplierA = _mm_set1_epi32(static_cast<int>(kMultiplierA));
  const __m128i multiplierB = _mm_set1_epi32(static_cast<int>(kMultiplierB));
  const __m128i oddLanes = _mm_setr_epi32(0, -1, 0, -1);
  const __m128i indexMask = _mm_set1_epi32(static_cast<int>(indexMask_));
  const __m128i evenMaskIndex = _mm_setr_epi32(kBitMaskCount - 1, 0, kBitMaskCount - 1, 0);
  const __m128i oddMaskIndex = _mm_setr_epi32(0, kBitMaskCount - 1, 0, kBitMaskCount - 1);
  for (; t + 4 <= count; t += 4) {
    const __m128i a =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sumsA + t)), low24);
    const __m128i b =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sumsB + t)), low24);
    // Lanes 0 and 2, then 1 and 3, as 64-bit mixed keys.
    const __m128i even =
        _mm_add_epi64(_mm_mul_epu32(a, multiplierA), _mm_mul_epu32(b, multiplierB));
    const __m128i odd = _mm_add_epi64(_mm_mul_epu32(_mm_srli_si128(a, 4), multiplierA),
                                      _mm_mul_epu32(_mm_srli_si128(b, 4), multiplierB));
    const __m128i words = _mm_or_si128(_mm_srli_epi64(even, 32), _mm_and_si128(odd, oddLanes));
    const __m128i masks = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(even, 20), evenMaskIndex),
                                       _mm_and_si128(_mm_slli_epi64(odd, 12), oddMaskIndex));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(wordIndexes + t), _mm_and_si128(words, indexMask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(maskIndexes + t), masks);
  }
#endif
  for (; t < count; ++t) {
    const std::uint64_t mixed = Mix(sumsA[t] & 0xFFFFFF, sumsB[t] & 0xFFFFFF);
    wordIndexes[t] = static_cast<std::uint32_t>((mixed >> 32) & indexMask_);
    maskIndexes[t] = static_cast<std::uint32_t>((mixed >> 20) & (kBitMaskCount - 1));
  }
  const std::uint64_t* words = words_.data();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t mask = kBitMasks[maskIndexes[i]];
    if ((words[wordIndexes[i]] & mask) == mask) return i;
  }
  return count;
}

}  // namespace ZVK::Platform
