// Pipe names and paths, the same on every platform.
#include "os/common/store.h"
#include "os/named_pipe.h"
#include "os/system_error_codes.h"

namespace ZVK::Os {

// Checks pipe names and turns them into paths. A name must be non-empty and hold no slash of
// either kind; a path must be the prefix followed by such a name.
bool IsAcceptablePipeName(const std::string& name) {
  return !name.empty() && name.find_first_of("\\/") == std::string::npos;
}

std::string PipePathForName(const std::string& name) { return kPipePathPrefix + name; }

bool IsAcceptablePipePath(const std::string& fullPath) {
  const std::string prefix = kPipePathPrefix;
  // A path shorter than the prefix already compares unequal, so substr never starts past its end.
  return fullPath.compare(0, prefix.size(), prefix) == 0 &&
         IsAcceptablePipeName(fullPath.substr(prefix.size()));
}

bool CheckServablePipeName(const std::string& name, std::uint32_t* error) {
  if (!IsAcceptablePipeName(name)) {
    Store(error, kErrorInvalidName);
    return false;
  }
  if (!MeasurePipeName(name).fits()) {
    Store(error, kErrorFilenameTooLong);
    return false;
  }
  return true;
}

}  // namespace ZVK::Os
