#include "client/results/feed_share.h"

namespace ZVK::Platform {

bool FeedShare::Parse(const char* answer) {
  ParseResponseBase(answer);
  return true;
}

}  // namespace ZVK::Platform
