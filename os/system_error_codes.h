// Windows system error codes used by every backend of the OS layer.
//
// The pipe and process services report failures with these values on every
// platform: callers put them into texts that a platform host or a support
// engineer reads, so a Linux build must speak the same numbers as Windows.
#pragma once

#include <cstdint>

namespace ZVK::Os {

inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;  // no pipe of that name
inline constexpr std::uint32_t kErrorPathNotFound = 3;  // a folder of the path is missing
inline constexpr std::uint32_t kErrorAccessDenied = 5;  // refused, or a peer of another user
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorGenFailure = 31;  // any other failure of the system
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorBrokenPipe = 109;  // the other end closed the pipe
inline constexpr std::uint32_t kErrorInvalidName =
    123;  // a pipe name we refuse to form a path from
inline constexpr std::uint32_t kErrorFilenameTooLong =
    206;  // a pipe path too long for the platform
inline constexpr std::uint32_t kErrorAlreadyExists =
    183;                                                  // a pipe server of that name already runs
inline constexpr std::uint32_t kErrorBadExeFormat = 193;  // a program start of a file that is none
inline constexpr std::uint32_t kErrorPipeBusy = 231;      // the single instance has its client
inline constexpr std::uint32_t kErrorNoData = 232;        // writing to a pipe that is being closed
inline constexpr std::uint32_t kErrorPipeNotConnected = 233;
inline constexpr std::uint32_t kErrorWaitTimeout = 258;
inline constexpr std::uint32_t kErrorOperationAborted = 995;  // interrupted by another thread

}  // namespace ZVK::Os
