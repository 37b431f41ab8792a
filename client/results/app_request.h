// The answer to an app request.
#pragma once

#include "client/results/response_base.h"

namespace ZVK::Platform {

struct AppRequest : ResponseBase {
  // Reads the record from `answer`; reports whether it could be read.
  bool Parse(const char* answer);
};

}  // namespace ZVK::Platform
