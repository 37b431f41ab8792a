// Reading decimal numbers from the game's texts.
#pragma once

#include <cstdint>

namespace ZVK::Platform {

// Reads `text` as a signed 64-bit decimal number: leading white space (blank,
// tab, line feed, vertical tab, form feed, carriage return) and one '+' or '-'
// are accepted, reading stops at the first character that is not a digit,
// text without digits reads as 0, and a value beyond the signed 64-bit range
// is clamped to the nearest end of that range. The same on every target.
// REQUIRES: `text` is not null and ends with NUL.
std::int64_t ReadSigned64Decimal(const char* text);

}  // namespace ZVK::Platform
