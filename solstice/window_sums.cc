// Block update of the weak-key sums. Built with full optimisation (see
// CMakeLists.txt): this loop runs over every byte that a scan pushes into an
// empty window.
#include "solstice/window_sums.h"

namespace ZVK::Platform {

void AppendToSums(const std::uint8_t* bytes, std::size_t count, std::uint32_t* sumA,
                  std::uint32_t* sumB) {
  std::uint32_t a = *sumA;
  std::uint32_t b = *sumB;
  // Pieces of at most 2^16 bytes keep the weights small; all arithmetic wraps
  // modulo 2^32, which keeps the low 24 bits exact.
  constexpr std::size_t kPiece = 1u << 16;
  while (count > 0) {
    const std::size_t length = count < kPiece ? count : kPiece;
    std::uint32_t plain = 0;
    std::uint32_t weighted = 0;
    const std::uint32_t top = static_cast<std::uint32_t>(length);
    for (std::size_t j = 0; j < length; ++j) {
      plain += bytes[j];
      weighted += (top - static_cast<std::uint32_t>(j)) * bytes[j];
    }
    b += top * a + weighted;
    a += plain;
    bytes += length;
    count -= length;
  }
  *sumA = a;
  *sumB = b;
}

}  // namespace ZVK::Platform
