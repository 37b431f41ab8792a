// What a Windows system error code (system_error_codes.h) means, and what a
// Windows process exit status means, for lines that people read: the
// library's log when it cannot reach the platform host, and the tools'
// messages.
//
// Thread-safe: may be called from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace ZVK::Os {

// Our words for `code`, the same on every platform (one table), or null for
// a code that has none: every code the OS layer reports has words.
const char* SystemErrorWords(std::uint32_t code);

// A short text for `code`, without a line break: on Windows the system's own
// message; on Linux our words (SystemErrorWords; the system has no messages
// for Windows codes), and "unknown system error" for any other.
std::string SystemErrorText(std::uint32_t code);

// "system error N: words", the same on every platform: our words when the
// table has them, else the system's text.
std::string DescribeSystemError(std::uint32_t code);

// What a game's exit status means when it is one of the Windows statuses
// that a crashing or unstartable program ends with (0xC0000135, a DLL not
// found; 0xC0000005, an access violation; ...), or null. Statuses are
// compared as the 32 bits Windows reports, so -1073741515 is 0xC0000135.
const char* ExitStatusWords(std::uint32_t status);

// `status` for a person: the number, and for a status of the high range
// (0x80000000 and above, as Windows' failure statuses are) its hexadecimal
// form with the words when they are known: "-1073741515 (0xC0000135: a DLL
// that the program needs was not found)".
std::string DescribeExitStatus(int status);

}  // namespace ZVK::Os
