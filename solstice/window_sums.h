// Updating the A and B sums of the weak key over many bytes at once.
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

// Rolls a full window of n bytes over `count` positions: at step t byte
// leaving[t] leaves and entering[t] enters, A += y - x, then B += A - n * x.
// Writes the sums after each step to sumsA[t] and sumsB[t] and leaves the
// last ones in *sumA and *sumB. On x86 the steps go four at a time, with
// prefix sums in SSE2 registers.
void RollSums(const std::uint8_t* leaving, const std::uint8_t* entering, std::size_t count,
              std::uint32_t n, std::uint32_t* sumA, std::uint32_t* sumB, std::uint32_t* sumsA,
              std::uint32_t* sumsB);

}  // namespace ZVK::Platform
