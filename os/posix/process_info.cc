// POSIX backend of the process information: getpid and /proc/self/exe.
#include "os/process_info.h"

#include <unistd.h>

#include <vector>

namespace ZVK::Os {

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

std::string ExecutablePath() {
  // readlink does not say how long the target is; grow until it fits.
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string ExecutableDirectory() {
  std::string path = ExecutablePath();
  const std::size_t separator = path.find_last_of('/');
  if (separator == std::string::npos) return std::string();
  path.resize(separator + 1);
  return path;
}

std::string ProgramFileName(const std::string& stem) { return stem; }

}  // namespace ZVK::Os
