/*
 * Answers each login with the next number, which goes into both the user id and the token, so that
 * either one identifies the answer.
 */
#include "tests/load/numbered_logins.h"

namespace ZVK::Load {

std::string NumberedToken(std::uint64_t n) { return "token-" + std::to_string(n); }

std::optional<std::string> NumberedLogins::Answer(const std::string& request) {
  if (request.rfind("<LoginRequest>", 0) != 0) {
    ++unknown_;
    return std::string("<UnknownResponse></UnknownResponse>");
  }
  // Kept in a local so that both fields of one answer carry the same number.
  const std::uint64_t n = ++answered_;
  return "<LoginResponse><UserId>" + std::to_string(n) + "</UserId><AccessToken>" +
         NumberedToken(n) +
         "</AccessToken><ExpirationTimestamp>1700000000</ExpirationTimestamp>"
         "<Permissions>public_profile</Permissions></LoginResponse>";
}

}  // namespace ZVK::Load
