// Win32 backend of system error texts: the system's message from
// FormatMessageA.
#include "os/system_error_text.h"

#include <windows.h>

namespace ZVK::Os {

std::string SystemErrorText(std::uint32_t code) {
  char* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
  // buffer, hence the cast of a char** to LPSTR.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) {
    if (buffer != nullptr) LocalFree(buffer);
    return "unknown system error";
  }
  std::string text(buffer, length);
  LocalFree(buffer);
  // Strips the message's trailing line break: "Access is denied.\r\n" becomes "Access is denied.";
  // a text of only these characters ends up empty.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace ZVK::Os
