// POSIX backend of the short sleep: nanosleep, resumed after signals.
#include "os/sleep.h"

#include <sched.h>

#include <cerrno>
#include <ctime>

namespace ZVK::Os {

void SleepMilliseconds(std::uint32_t milliseconds) {
  if (milliseconds == 0) {
    ::sched_yield();
    return;
  }
  timespec remaining{static_cast<std::time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

}  // namespace ZVK::Os
