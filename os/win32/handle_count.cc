// Win32 backend of the handle count: GetProcessHandleCount, or, where that
// reports nothing (Wine answers 0), a count of the handle values that the
// system recognises.
#include "os/handle_count.h"

#include <windows.h>

#include <cstdint>

namespace ZVK::Os {
namespace {

// Handle values are multiples of 4, handed out lowest first; a process of
// ours holds far fewer than this many.
constexpr std::uintptr_t kHighestProbedHandle = 4 * 8192;

std::size_t CountRecognisedHandles() {
  std::size_t count = 0;
  for (std::uintptr_t value = 4; value <= kHighestProbedHandle; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

}  // namespace

std::optional<std::size_t> OpenHandleCount() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) {
    return static_cast<std::size_t>(count);
  }
  return CountRecognisedHandles();
}

}  // namespace ZVK::Os
