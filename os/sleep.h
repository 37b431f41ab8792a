// Pausing the calling thread for a short while: waits between retries and
// polls in tools, tests and benchmarks. Not for work that must be precise:
// the system may wake the thread later than asked (a timer tick on Windows).
//
// Thread rule: may be called from any thread; it affects only the caller.
#pragma once

#include <cstdint>

namespace ZVK::Os {

// Blocks the calling thread for at least `milliseconds` (Sleep, nanosleep
// resumed after signals). 0 gives up the rest of the thread's time slice.
void SleepMilliseconds(std::uint32_t milliseconds);

}  // namespace ZVK::Os
