// The answer to a fetch of the sister platform's access token.
#pragma once

#include "client/results/response_base.h"

namespace ZVK::Platform {

struct EmberAccessToken : ResponseBase {
  // Reads the record from `answer`; reports whether it could be read.
  bool Parse(const char* answer);
};

}  // namespace ZVK::Platform
