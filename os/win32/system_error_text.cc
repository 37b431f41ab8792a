// Win32 backend of system error texts: the system's message from
// FormatMessageA.
#include "os/system_error_text.h"

#include "os/win32/system_message.h"

namespace ZVK::Os {

std::string SystemErrorText(std::uint32_t code) {
  std::optional<std::string> text = Win32::SystemMessage(code);
  if (!text) return "unknown system error";
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r' || text->back() == ' ')) {
    text->pop_back();
  }
  return *text;
}

}  // namespace ZVK::Os
