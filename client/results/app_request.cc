#include "client/results/app_request.h"

namespace ZVK::Platform {

bool AppRequest::Parse(const char* answer) {
  ParseResponseBase(answer);
  return true;
}

}  // namespace ZVK::Platform
