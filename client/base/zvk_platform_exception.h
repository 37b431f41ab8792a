// The client library's exception type.
#pragma once

#include <stdexcept>
#include <string>

namespace ZVK::Platform {

// Raised inside the library (Context::Get without a context, a message asked
// for a record of another kind); never crosses an export. Carries only its
// message text.
class ZVKPlatformException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ZVK::Platform
