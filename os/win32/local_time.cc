// Win32 backend of local time: localtime_s of the C runtime.
#include "os/local_time.h"

namespace ZVK::Os {

std::tm LocalTime(std::time_t time) {
  std::tm local{};
  if (localtime_s(&local, &time) != 0) return std::tm{};
  return local;
}

}  // namespace ZVK::Os
