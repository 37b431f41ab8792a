// POSIX backend of local time: localtime_r.
#include "os/local_time.h"

namespace ZVK::Os {

std::tm LocalTime(std::time_t time) {
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return std::tm{};
  return local;
}

}  // namespace ZVK::Os
