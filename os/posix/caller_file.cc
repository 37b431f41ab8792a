// POSIX backend of caller files: file descriptors.
#include "os/caller_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/posix/posix_error.h"
#include "os/system_error_codes.h"

namespace ZVK::Os {
namespace {

int AsDescriptor(NativeFile file) { return static_cast<int>(file); }

// A descriptor travels in the pointer-sized value; anything outside int's
// range cannot be one.
bool IsDescriptor(NativeFile file) { return file >= 0 && file <= INT32_MAX; }

}  // namespace

bool QueryFileSize(NativeFile file, std::uint64_t* size) {
  if (!IsDescriptor(file)) return false;
  struct stat info {};
  if (fstat(AsDescriptor(file), &info) != 0 || info.st_size < 0) return false;
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool ReadFromFile(NativeFile file, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
  *bytesRead = 0;
  if (!IsDescriptor(file)) return false;
  for (;;) {
    const ssize_t got = read(AsDescriptor(file), buffer, size);
    if (got >= 0) {
      *bytesRead = static_cast<std::uint32_t>(got);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

NativeFile OpenFileForReading(const std::string& utf8Path, std::uint32_t* error) {
  const int fd = open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = Posix::WindowsCodeFromErrno(errno);
    return kInvalidNativeFile;
  }
  // Windows refuses to open a directory as a file; so do we.
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    *error = kErrorAccessDenied;
    return kInvalidNativeFile;
  }
  return fd;
}

void CloseFile(NativeFile file) {
  if (IsDescriptor(file)) close(AsDescriptor(file));
}

}  // namespace ZVK::Os
