// The words for the Windows system error codes and process exit statuses,
// one table each, for every backend.
#include <cstdio>

#include "os/system_error_codes.h"
#include "os/system_error_text.h"

namespace ZVK::Os {
namespace {

// Turns numeric codes into readable text from two constant tables, one for system errors and one
// for process exit statuses. Both lookups go through the same linear search, which gives null for
// a code its table lacks; the Describe functions handle that null and always return a full string.
// Nothing here changes after start-up, so there is no shared state to guard.
struct Words {
  std::uint32_t code;
  const char* words;
};

// Every code that the OS layer reports, and those that a program start
// reports on Windows.
constexpr Words kErrorWords[] = {
    {kErrorSuccess, "no error"},
    {kErrorFileNotFound, "the file does not exist"},
    {kErrorPathNotFound, "the path does not exist"},
    {kErrorAccessDenied, "access is denied"},
    {kErrorNotEnoughMemory, "not enough memory"},
    {kErrorGenFailure, "the system reported a failure"},
    {kErrorInvalidParameter, "an argument is not valid"},
    {kErrorBrokenPipe, "the pipe has been ended"},
    {kErrorInvalidName, "the name is not valid"},
    {kErrorAlreadyExists, "it already exists"},
    {kErrorBadExeFormat, "the file is not a program this system can run"},
    {kErrorFilenameTooLong, "the name is too long"},
    {kErrorPipeBusy, "the pipe is busy with another client"},
    {kErrorNoData, "the pipe is being closed"},
    {kErrorPipeNotConnected, "no process is on the other end of the pipe"},
    {kErrorWaitTimeout, "the wait timed out"},
    {kErrorOperationAborted, "the operation was aborted"},
};

// The statuses that games end with most when they crash or cannot start.
constexpr Words kExitStatusWords[] = {
    {0xC0000005, "an access violation: the program used memory it may not"},
    {0xC000001D, "an illegal instruction"},
    {0xC000007B, "a program or DLL built for another processor (32- and 64-bit mixed)"},
    {0xC0000094, "an integer division by zero"},
    {0xC00000FD, "a stack overflow"},
    {0xC0000135, "a DLL that the program needs was not found"},
    {0xC0000139, "a function that the program needs is missing from a DLL"},
    {0xC0000142, "a DLL failed to initialise"},
    {0xC000013A, "ended by Ctrl+C"},
    {0xC0000374, "the heap was corrupted"},
    {0xC0000409, "a fail-fast exit: a stack buffer overrun or another failed check"},
    {0xC0000417, "an invalid parameter was passed to a C runtime function"},
    {0x80000003, "a breakpoint was reached with no debugger"},
};

// N is deduced from the array, so a table can grow without a count to update. The result points to
// a string literal: it stays valid for the whole run and must not be freed.
template <std::size_t N>
const char* Find(const Words (&table)[N], std::uint32_t code) {
  for (const Words& entry : table) {
    if (entry.code == code) return entry.words;
  }
  return nullptr;
}

}  // namespace

const char* SystemErrorWords(std::uint32_t code) { return Find(kErrorWords, code); }

std::string DescribeSystemError(std::uint32_t code) {
  const char* words = SystemErrorWords(code);
  return "system error " + std::to_string(code) + ": " +
         (words != nullptr ? std::string(words) : SystemErrorText(code));
}

const char* ExitStatusWords(std::uint32_t status) { return Find(kExitStatusWords, status); }

std::string DescribeExitStatus(int status) {
  // Statuses such as 0xC0000005 arrive as negative ints; the cast brings back the bits that the
  // table is keyed by, so -1073741819 finds the access violation entry.
  const std::uint32_t bits = static_cast<std::uint32_t>(status);
  std::string text = std::to_string(status);
  // Non-negative statuses stay plain decimal: 3 gives "3".
  if (bits < 0x80000000u) return text;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(bits));
  const char* words = ExitStatusWords(bits);
  // An unlisted status still shows its hex form: -1 gives "-1 (0xFFFFFFFF)".
  return text + " (" + hex + (words != nullptr ? std::string(": ") + words : "") + ")";
}

}  // namespace ZVK::Os
