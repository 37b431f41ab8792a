/*
 * Copies an app request answer into its record, base fields first; the recipients stay one unsplit
 * string.
 */
#include "client/results/app_request.h"

#include "client/base/response_element_reader.h"

namespace ZVK::Platform {

bool AppRequest::Parse(const char* answer) {
  ParseResponseBase(answer);
  requestObjectId = ReadString(answer, requestObjectIdElement);
  to = ReadString(answer, toElement);
  hasBeenSent = ReadBool(answer, hasBeenSentElement);
  return true;
}

}  // namespace ZVK::Platform
