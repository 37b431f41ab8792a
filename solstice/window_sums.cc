// Block update of the weak-key sums. Built with full optimisation (see
// CMakeLists.txt): this loop runs over every byte that a scan pushes into an
// empty window.
#include "solstice/window_sums.h"

#include <algorithm>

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

}  // namespace ZVK::Platform
