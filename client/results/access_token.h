// The answer to a login: who the user is, the platform's token, when it
// expires and which permissions it grants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/results/response_base.h"

namespace ZVK::Platform {

struct AccessToken : ResponseBase {
  const char* accessTokenElement = "AccessToken";
  const char* expirationTimestampElement = "ExpirationTimestamp";
  const char* permissionsElement = "Permissions";

  std::uint64_t userId = 0;
  std::string tokenString;
  std::vector<std::int32_t> permissions;  // zvkLoginScope values
  std::int64_t expirationTimestamp = 0;   // as the answer gives it

  // Reads the record from `answer`; always reports success. Installing the
  // token as the active one is the delivery's part, not the reader's.
  bool Parse(const char* answer);
};

// The comma-separated words of `text` (SplitOnComma), each by
// ParseLoginScope; nothing is trimmed, an empty piece gives 4, a trailing
// comma adds nothing.
std::vector<std::int32_t> ParsePermissionList(const std::string& text);

}  // namespace ZVK::Platform
