// Request identifiers.
#pragma once

#include <cstdint>

namespace ZVK::Platform {

// Unsigned 64-bit identifier of a submitted request; 0 means that nothing was
// submitted. Handed out from the context's counter, starting at 1.
using zvkRequestId = std::uint64_t;

}  // namespace ZVK::Platform
