// The answer to an app request: the request object's id, its recipients as
// the host wrote them, and whether it has been sent.
//
// Thread rule: the sent flag is the one field that changes after reading
// (zvk_AppRequest_Send); the game must not send one record from two threads
// at once.
#pragma once

#include <string>

#include "client/results/response_base.h"

namespace ZVK::Platform {

struct AppRequest : ResponseBase {
  const char* requestObjectIdElement = "RequestObjectId";
  const char* toElement = "To";
  const char* hasBeenSentElement = "HasBeenSent";

  std::string requestObjectId;
  std::string to;
  bool hasBeenSent = false;

  // Reads the record from `answer`; always reports success.
  bool Parse(const char* answer);
};

}  // namespace ZVK::Platform
