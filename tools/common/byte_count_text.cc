#include "tools/common/byte_count_text.h"

#include <cstddef>

namespace ZVK::Tools {

bool ParseByteCount(std::string_view text, std::uint64_t most, std::uint64_t* count) {
  std::uint64_t value = 0;
  std::size_t i = 0;
  // Digits beyond `most` can only grow with a suffix: stop before they
  // could overflow.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (value > most) return false;
  }
  if (i == 0) return false;
  if (i + 1 == text.size() && (text[i] == 'k' || text[i] == 'K')) {
    value <<= 10;
  } else if (i + 1 == text.size() && (text[i] == 'm' || text[i] == 'M')) {
    value <<= 20;
  } else if (i != text.size()) {
    return false;
  }
  if (value == 0 || value > most) return false;
  *count = value;
  return true;
}

}  // namespace ZVK::Tools
