// The fallback wording of HRESULT texts, shared by both backends.
#include <cstdio>

#include "os/hresult_text.h"

namespace ZVK::Os {

std::string HResultFallbackText(std::int32_t result) {
  const std::uint32_t code = static_cast<std::uint32_t>(result);
  const std::uint32_t low = code & 0xFFFFu;
  // 31 characters and the terminating NUL, as the COM support class allows.
  char text[32];
  if ((code >> 16) == 0x8004u && low >= 0x201u) {
    std::snprintf(text, sizeof(text), "IDispatch error #%d", static_cast<int>(low - 0x200u));
  } else {
    std::snprintf(text, sizeof(text), "Unknown error 0x%0lX", static_cast<unsigned long>(code));
  }
  return text;
}

}  // namespace ZVK::Os
