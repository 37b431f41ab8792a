// Win32 backend of HRESULT texts: the system's message from FormatMessageA.
#include "os/hresult_text.h"

#include <windows.h>

namespace ZVK::Os {

std::string HResultText(std::int32_t result) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(result), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) {
    if (buffer != nullptr) LocalFree(buffer);
    return HResultFallbackText(result);
  }
  std::string text(buffer, length);
  LocalFree(buffer);
  // System messages end with "\r\n"; the log puts its own line break.
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  return text;
}

}  // namespace ZVK::Os
