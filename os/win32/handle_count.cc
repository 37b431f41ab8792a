// Win32 backend of the handle count: GetProcessHandleCount.
#include "os/handle_count.h"

#include <windows.h>

namespace ZVK::Os {

std::optional<std::size_t> OpenHandleCount() {
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count)) return std::nullopt;
  return static_cast<std::size_t>(count);
}

}  // namespace ZVK::Os
