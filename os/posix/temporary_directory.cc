// POSIX backend of the temporary directory: $TMPDIR or /tmp.
#include "os/temporary_directory.h"

#include <cstdlib>

namespace ZVK::Os {

std::string SystemTemporaryDirectory() {
  const char* variable = std::getenv("TMPDIR");
  std::string directory = variable != nullptr && variable[0] == '/' ? variable : "/tmp";
  if (directory.back() != '/') directory += '/';
  return directory;
}

}  // namespace ZVK::Os
