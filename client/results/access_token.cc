#include "client/results/access_token.h"

#include "client/context/comma_list.h"
#include "client/context/enumeration_names.h"
#include "client/transport/response_element_reader.h"

namespace ZVK::Platform {

std::vector<std::int32_t> ParsePermissionList(const std::string& text) {
  std::vector<std::int32_t> scopes;
  for (const std::string& word : SplitOnComma(text)) scopes.push_back(ParseLoginScope(word));
  return scopes;
}

bool AccessToken::Parse(const char* answer) {
  ParseResponseBase(answer);
  userId = static_cast<std::uint64_t>(ReadInt64(answer, userIdElement));
  tokenString = ReadString(answer, accessTokenElement);
  expirationTimestamp = ReadInt64(answer, expirationTimestampElement);
  permissions = ParsePermissionList(ReadString(answer, permissionsElement));
  return true;
}

}  // namespace ZVK::Platform
