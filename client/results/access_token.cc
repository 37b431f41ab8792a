#include "client/results/access_token.h"

#include <memory>

#include "client/context/context.h"
#include "client/transport/response_element_reader.h"

namespace ZVK::Platform {

std::int32_t ParseLoginScope(const std::string& word) {
  static const char* const kWords[] = {"public_profile", "email", "user_friends",
                                       "publish_actions"};
  for (std::int32_t value = 0; value < 4; ++value) {
    if (word == kWords[value]) return value;
  }
  return 4;
}

std::vector<std::int32_t> ParsePermissionList(const std::string& text) {
  std::vector<std::int32_t> scopes;
  if (text.empty()) return scopes;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',') {
      scopes.push_back(ParseLoginScope(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (start != text.size()) scopes.push_back(ParseLoginScope(text.substr(start)));
  return scopes;
}

bool AccessToken::Parse(const char* answer) {
  ParseResponseBase(answer);
  userId = static_cast<std::uint64_t>(ReadInt64(answer, userIdElement));
  tokenString = ReadString(answer, accessTokenElement);
  expirationTimestamp = ReadInt64(answer, expirationTimestampElement);
  permissions = ParsePermissionList(ReadString(answer, permissionsElement));
  if (!tokenString.empty()) {
    auto active = std::make_shared<AccessToken>();
    active->userId = userId;
    active->tokenString = tokenString;
    active->permissions = permissions;
    active->expirationTimestamp = expirationTimestamp;
    Context::Get().SetActiveAccessToken(std::move(active));
  }
  return true;
}

}  // namespace ZVK::Platform
