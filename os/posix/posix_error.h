// POSIX backend: translation of errno values into the Windows system error
// codes that the OS layer reports on every platform.
#pragma once

#include <cstdint>

namespace ZVK::Os::Posix {

// The Windows code that best describes `err` (an errno value) for a pipe or
// process operation.
std::uint32_t WindowsCodeFromErrno(int err);

}  // namespace ZVK::Os::Posix
