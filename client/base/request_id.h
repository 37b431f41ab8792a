// Request identifiers: the public interface's zvkRequestId, named in the
// library's namespace. 0 means that nothing was submitted; the context's
// counter hands them out from 1.
#pragma once

#include "client/zvk_platform.h"

namespace ZVK::Platform {

using ::zvkRequestId;

}  // namespace ZVK::Platform
