// Reading decimal numbers from texts: the game's (app ids, platform ids) and
// the platform host's (answer elements). Pure functions, any thread; the same
// results on every target.
#pragma once

#include <cstdint>

namespace ZVK::Platform {

// Reads `text` as a signed 64-bit decimal number: leading white space (blank,
// tab, line feed, vertical tab, form feed, carriage return) and one '+' or '-'
// are accepted, reading stops at the first character that is not a digit,
// text without digits reads as 0, and a value beyond the signed 64-bit range
// is clamped to the nearest end of that range.
// REQUIRES: `text` is not null and ends with NUL.
std::int64_t ReadSigned64Decimal(const char* text);

// Reads `text` as a 32-bit unsigned long: the same syntax, a minus sign
// negates in unsigned 32-bit arithmetic, and text without digits or a
// magnitude beyond 32 bits reads as 0.
// REQUIRES: `text` is not null and ends with NUL.
std::uint32_t ReadUnsigned32Decimal(const char* text);

}  // namespace ZVK::Platform
