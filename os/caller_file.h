// Files handed to us by a caller as a native handle: the size query and the
// synchronous read that a file scan needs, plus opening and closing for the
// programs (tools, tests, benchmarks) that make such handles themselves.
//
// A native file is carried in a pointer-sized integer: a HANDLE on Windows, a
// file descriptor on Linux. All bits set (-1) is the invalid value on both,
// as INVALID_HANDLE_VALUE is on Windows.
//
// Thread rule: the functions keep no state. One handle must not be read by
// two threads at once (reads move its file position).
#pragma once

#include <cstdint>
#include <string>

namespace ZVK::Os {

using NativeFile = std::intptr_t;
inline constexpr NativeFile kInvalidNativeFile = -1;

// The size of the file in bytes (GetFileSizeEx, fstat). False when the
// system cannot tell; *size is then unchanged.
bool QueryFileSize(NativeFile file, std::uint64_t* size);

// One synchronous read of at most `size` bytes from the handle's current
// position (ReadFile without an overlapped structure, read). True with
// *bytesRead = 0 at the end of the file. A read interrupted by a signal is
// retried. False on failure; *bytesRead is then 0.
bool ReadFromFile(NativeFile file, void* buffer, std::uint32_t size, std::uint32_t* bytesRead);

// Opens an existing regular file for reading, positioned at its start.
// On failure returns kInvalidNativeFile and stores a Windows system error
// code in *error (kErrorFileNotFound, kErrorAccessDenied for a directory or
// a file we may not read, ...). Close the result with CloseFile.
NativeFile OpenFileForReading(const std::string& utf8Path, std::uint32_t* error);

// Closes a handle from OpenFileForReading; the invalid value is ignored.
void CloseFile(NativeFile file);

}  // namespace ZVK::Os
