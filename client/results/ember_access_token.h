// The answer to a fetch of the sister platform's (Ember's) access token: one
// token text and the user's linked accounts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/results/response_base.h"

namespace ZVK::Platform {

// "LANTERN" 1, "ZORVEK_KELVANE" 2, any other text 0 (EmberAccountTypeFromName).
using EmberAccountType = std::int32_t;

struct EmberAccount {
  EmberAccountType type = 0;
  std::string id;
  std::string accessToken;
};

struct EmberAccessToken : ResponseBase {
  const char* accessTokenElement = "AccessToken";
  const char* accountsElement = "Accounts";
  const char* accountElement = "Account";
  const char* accountTypeElement = "AccountType";
  const char* idElement = "Id";

  std::string tokenString;  // the first "AccessToken" anywhere in the answer
  std::vector<EmberAccount> accounts;

  // Reads the record: the accounts are the "Account" elements inside the
  // first "Accounts", taken one after the other; text between them (white
  // space, for instance) is skipped. Always reports success.
  bool Parse(const char* answer);
};

}  // namespace ZVK::Platform
