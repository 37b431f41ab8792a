// Win32 backend of the short sleep: Sleep.
#include "os/sleep.h"

#include <windows.h>

namespace ZVK::Os {

void SleepMilliseconds(std::uint32_t milliseconds) {
  // Sleep(0) gives up the rest of the time slice, as sched_yield does.
  Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace ZVK::Os
