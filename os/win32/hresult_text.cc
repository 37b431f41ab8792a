// Win32 backend of HRESULT texts: the system's message from FormatMessageA.
#include "os/hresult_text.h"

#include "os/win32/system_message.h"

namespace ZVK::Os {

std::string HResultText(std::int32_t result) {
  std::optional<std::string> text = Win32::SystemMessage(static_cast<std::uint32_t>(result));
  if (!text) return HResultFallbackText(result);
  // System messages end with "\r\n"; the log puts its own line break.
  if (!text->empty() && text->back() == '\n') {
    text->pop_back();
    if (!text->empty() && text->back() == '\r') text->pop_back();
  }
  return *text;
}

}  // namespace ZVK::Os
