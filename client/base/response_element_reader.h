// Reading fields out of the platform host's answers. Lenient: an absent or
// malformed element gives empty text, false or 0, never an error.
//
// An element is found by its exact opening tag "<name>" and the first exact
// closing tag "</name>" after it; the text between them is returned as raw
// bytes. The answer ends at its first NUL byte. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>

namespace ZVK::Platform {

// The text between the first "<name>" and the first "</name>" after it;
// empty when either is missing.
std::string GetElementText(const char* answer, const char* name);

std::string ReadString(const char* answer, const char* name);

// True exactly when the element's text is "true".
bool ReadBool(const char* answer, const char* name);

// The element's text as a signed 64-bit decimal (leading white space, one
// sign, digits up to the first other character, clamped to the range; 0
// without digits).
std::int64_t ReadInt64(const char* answer, const char* name);

// The element's text as a 32-bit unsigned long: like ReadInt64's syntax, a
// minus sign negates in unsigned 32-bit arithmetic, and text without digits
// or a magnitude beyond 32 bits gives 0. The same on every target.
std::uint32_t ReadUInt32(const char* answer, const char* name);

}  // namespace ZVK::Platform
