// The few system calls that the C++ layer of SolsticeNative needs: opening
// a file by path, its size, rewinding it, closing it, and freeing the digest
// blocks that the library hands out. The layer is header-only and ships
// without the kit's OS layer, so this one file speaks to the system
// directly, and no other file of the layer does.
//
// Windows: the kernel32 and ole32 functions are declared here, with their
// own types, rather than through <windows.h>, so that including the layer
// does not bring the whole of the Windows headers (and their macros) into a
// game; a game that includes <windows.h> as well sees the same
// declarations. Linking needs ole32 (the CMake target ZVK::SolsticeCpp
// carries it).
//
// Part of zvk/solstice.hpp (include that).
#ifndef ZVK_SOLSTICE_NATIVE_FILE_HPP
#define ZVK_SOLSTICE_NATIVE_FILE_HPP

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
extern "C" {
struct _SECURITY_ATTRIBUTES;
union _LARGE_INTEGER;
__declspec(dllimport) void* __stdcall CreateFileW(const wchar_t* name, unsigned long access,
                                                  unsigned long share,
                                                  _SECURITY_ATTRIBUTES* security,
                                                  unsigned long disposition, unsigned long flags,
                                                  void* templateFile);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
__declspec(dllimport) int __stdcall GetFileSizeEx(void* file, _LARGE_INTEGER* size);
__declspec(dllimport) unsigned long __stdcall SetFilePointer(void* file, long distance,
                                                             long* distanceHigh,
                                                             unsigned long method);
__declspec(dllimport) unsigned long __stdcall GetLastError(void);
__declspec(dllimport) void __stdcall CoTaskMemFree(void* block);
}
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>

#  include <cerrno>
#endif

namespace zvk::solstice::detail {

// A file as ChunksInFile takes it: a HANDLE on Windows, a file descriptor
// cast to a pointer on Linux. All bits set is the invalid value on both.
using NativeHandle = void*;

inline NativeHandle InvalidHandle() noexcept {
  return reinterpret_cast<NativeHandle>(~std::uintptr_t{0});
}

#if defined(_WIN32)

inline std::error_code LastError() noexcept {
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

// Opens an existing file for reading at its start; InvalidHandle and
// `error` set on failure.
inline NativeHandle OpenForReading(const std::filesystem::path& path,
                                   std::error_code& error) noexcept {
  constexpr unsigned long kGenericRead = 0x80000000ul;
  constexpr unsigned long kShareAll = 0x1ul | 0x2ul | 0x4ul;  // read, write, delete
  constexpr unsigned long kOpenExisting = 3;
  constexpr unsigned long kSequentialScan = 0x08000000ul;
  NativeHandle file = CreateFileW(path.c_str(), kGenericRead, kShareAll, nullptr, kOpenExisting,
                                  kSequentialScan, nullptr);
  if (file == InvalidHandle()) error = LastError();
  return file;
}

inline void Close(NativeHandle file) noexcept { CloseHandle(file); }

// The file's size, or false with `error` set.
inline bool SizeOf(NativeHandle file, std::uint64_t& size, std::error_code& error) noexcept {
  long long bytes = 0;
  if (!GetFileSizeEx(file, reinterpret_cast<_LARGE_INTEGER*>(&bytes))) {
    error = LastError();
    return false;
  }
  size = static_cast<std::uint64_t>(bytes);
  return true;
}

// Moves the file's position to its start, or false with `error` set.
inline bool Rewind(NativeHandle file, std::error_code& error) noexcept {
  constexpr unsigned long kFileBegin = 0;
  constexpr unsigned long kInvalidSetFilePointer = 0xFFFFFFFFul;
  long high = 0;
  if (SetFilePointer(file, 0, &high, kFileBegin) == kInvalidSetFilePointer) {
    const std::error_code failure = LastError();
    if (failure.value() != 0) {
      error = failure;
      return false;
    }
  }
  return true;
}

// Frees a digest block of a ChunkMatch (the COM task allocator's).
inline void FreeDigest(char* digest) noexcept { CoTaskMemFree(digest); }

#else

inline std::error_code LastError() noexcept {
  return std::error_code(errno, std::generic_category());
}

inline NativeHandle OpenForReading(const std::filesystem::path& path,
                                   std::error_code& error) noexcept {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = LastError();
    return InvalidHandle();
  }
  // A folder opens for reading here, but reads fail; refuse it as Windows
  // does.
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    error = std::make_error_code(std::errc::is_a_directory);
    return InvalidHandle();
  }
  return reinterpret_cast<NativeHandle>(static_cast<std::intptr_t>(fd));
}

inline int DescriptorOf(NativeHandle file) noexcept {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(file));
}

inline void Close(NativeHandle file) noexcept { ::close(DescriptorOf(file)); }

inline bool SizeOf(NativeHandle file, std::uint64_t& size, std::error_code& error) noexcept {
  struct stat status {};
  if (::fstat(DescriptorOf(file), &status) != 0) {
    error = LastError();
    return false;
  }
  size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

inline bool Rewind(NativeHandle file, std::error_code& error) noexcept {
  if (::lseek(DescriptorOf(file), 0, SEEK_SET) < 0) {
    error = LastError();
    return false;
  }
  return true;
}

// Frees a digest block of a ChunkMatch (the C heap's on Linux).
inline void FreeDigest(char* digest) noexcept { std::free(digest); }

#endif

}  // namespace zvk::solstice::detail

#endif  // ZVK_SOLSTICE_NATIVE_FILE_HPP
