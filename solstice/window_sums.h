// Appending many bytes to the A and B sums of the weak key at once.
//
// Appending y1 ... yL to a string whose sums are A and B gives
// A' = A + sum(yj) and B' = B + L * A + sum((L - j + 1) * yj): the same as
// pushing the bytes one by one (A += y, then B += A), but without the
// serial chain, so the compiler can vectorise the two sums.
//
// Thread rule: pure function.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZVK::Platform {

void AppendToSums(const std::uint8_t* bytes, std::size_t count, std::uint32_t* sumA,
                  std::uint32_t* sumB);

}  // namespace ZVK::Platform
