// The leading part of every result record: whether the user cancelled and
// the error the platform host reported.
//
// Records never change after they are read (except an app request's sent
// flag), so any thread may read one while its message exists.
#pragma once

#include <string>

namespace ZVK::Platform {

struct ResponseBase {
  // Element names, fixed when the record is made.
  const char* userIdElement = "UserId";
  const char* cancelledElement = "Cancelled";
  const char* errorElement = "Error";
  const char* errorMessageElement = "ErrorMessage";

  bool cancelled = false;  // "Cancelled" reads "true"
  std::string error;       // "Error"; empty when there is none

  // Reads `cancelled` and `error` from `answer`.
  void ParseResponseBase(const char* answer);
};

}  // namespace ZVK::Platform
