#include "client/results/ember_access_token.h"

namespace ZVK::Platform {

bool EmberAccessToken::Parse(const char* answer) {
  ParseResponseBase(answer);
  return true;
}

}  // namespace ZVK::Platform
