// Pipe names and paths, the same on every platform.
#include "os/named_pipe.h"

namespace ZVK::Os {

bool IsAcceptablePipeName(const std::string& name) {
  return !name.empty() && name.find_first_of("\\/") == std::string::npos;
}

std::string PipePathForName(const std::string& name) { return kPipePathPrefix + name; }

}  // namespace ZVK::Os
