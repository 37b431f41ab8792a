// POSIX backend of the handle count: the entries of /proc/self/fd.
#include "os/handle_count.h"

#include <filesystem>
#include <system_error>

namespace ZVK::Os {

std::optional<std::size_t> OpenHandleCount() {
  std::error_code error;
  std::filesystem::directory_iterator entries("/proc/self/fd", error);
  if (error) return std::nullopt;
  std::size_t count = 0;
  for (const auto& entry : entries) {
    (void)entry;
    ++count;
  }
  // The directory listing holds one descriptor of its own while it runs.
  return count > 0 ? count - 1 : 0;
}

}  // namespace ZVK::Os
