// The running process as the system knows it: its id and the file it was
// started from, and how the system names a program file.
//
// Thread rule: every function may be called from any thread at any time;
// none keeps state.
#pragma once

#include <cstdint>
#include <string>

namespace ZVK::Os {

// The id of the calling process (GetCurrentProcessId, getpid).
std::uint32_t CurrentProcessId();

// The full path of the running executable in UTF-8 (GetModuleFileNameW of
// the process's own module, the target of /proc/self/exe). Empty when the
// system cannot tell.
std::string ExecutablePath();

// The directory of the running executable, with a trailing separator ('\' or
// '/', whichever the system's path used); empty when the system cannot tell.
// Programs of the build lie here, beside the one running.
std::string ExecutableDirectory();

// The file name of the program `stem` as the system names it: "stem.exe" on
// Windows, "stem" elsewhere.
std::string ProgramFileName(const std::string& stem);

}  // namespace ZVK::Os
