/*
 * Turns a login answer into its record: the base fields first, then user id, token and expiry, and
 * the permission list, which goes from one comma-separated string to scope numbers.
 */
#include "client/results/access_token.h"

#include "client/base/comma_list.h"
#include "client/base/enumeration_names.h"
#include "client/base/response_element_reader.h"

namespace ZVK::Platform {

std::vector<std::int32_t> ParsePermissionList(const std::string& text) {
  std::vector<std::int32_t> scopes;
  // One entry per word, in list order, with duplicates kept.
  for (const std::string& word : SplitOnComma(text)) scopes.push_back(ParseLoginScope(word));
  return scopes;
}

bool AccessToken::Parse(const char* answer) {
  ParseResponseBase(answer);
  // The cast keeps all 64 bits: a value read as -1 becomes 18446744073709551615.
  userId = static_cast<std::uint64_t>(ReadInt64(answer, userIdElement));
  tokenString = ReadString(answer, accessTokenElement);
  expirationTimestamp = ReadInt64(answer, expirationTimestampElement);
  permissions = ParsePermissionList(ReadString(answer, permissionsElement));
  return true;
}

}  // namespace ZVK::Platform
