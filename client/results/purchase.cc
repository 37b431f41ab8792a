#include "client/results/purchase.h"

namespace ZVK::Platform {

bool Purchase::Parse(const char* answer) {
  ParseResponseBase(answer);
  return true;
}

}  // namespace ZVK::Platform
