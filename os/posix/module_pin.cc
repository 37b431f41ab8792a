// POSIX backend of module pinning: the shared objects that need it are
// linked with -z nodelete (see the client library's CMakeLists), so dlclose
// never unmaps them.
#include "os/module_pin.h"

namespace ZVK::Os {

bool PinThisModule() { return true; }

}  // namespace ZVK::Os
