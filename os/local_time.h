// Calendar time in the local time zone of the process.
//
// Thread-safe: may be called from any thread (it uses no shared buffer).
#pragma once

#include <ctime>

namespace ZVK::Os {

// `time` (seconds since the epoch) broken down in local time. A time that
// cannot be converted gives a zeroed std::tm.
std::tm LocalTime(std::time_t time);

}  // namespace ZVK::Os
