/*
 * Fetches the message into a buffer the system allocates, copies it and frees that buffer, so
 * callers own a plain string.
 */
#include "os/win32/system_message.h"

#include <windows.h>

namespace ZVK::Os::Win32 {

std::optional<std::string> SystemMessage(std::uint32_t code) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) {
    if (buffer != nullptr) LocalFree(buffer);
    return std::nullopt;
  }
  // Copied before the free; unlike SystemErrorText, nothing is trimmed from the end.
  std::string text(buffer, length);
  LocalFree(buffer);
  return text;
}

}  // namespace ZVK::Os::Win32
