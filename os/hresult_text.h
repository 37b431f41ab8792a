// The text of an HRESULT, worded as the Windows COM support class words it
// (the error text that the capture probe writes to its log).
//
// Thread-safe: both functions may be called from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace ZVK::Os {

// The system's message for `result` without its trailing line break; when
// the system has none, HResultFallbackText(result). On Windows the message
// comes from FormatMessageA (from the system, inserts ignored, neutral
// language). Linux has no system messages, so the fallback always applies.
std::string HResultText(std::int32_t result);

// The text used when the system has no message: "IDispatch error #N" for a
// FACILITY_ITF failure (upper 16 bits 0x8004) whose lower 16 bits are 0x201 or
// more, with N the lower 16 bits minus 0x200; otherwise "Unknown error 0x%0lX"
// with `result` as an unsigned 32-bit number in uppercase hexadecimal. At most
// 31 characters.
std::string HResultFallbackText(std::int32_t result);

}  // namespace ZVK::Os
