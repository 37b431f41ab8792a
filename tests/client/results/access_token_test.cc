// The login answer's record and its permission list.
#include "client/results/access_token.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace ZVK::Platform {
namespace {

// Feeds login answers to AccessToken and permission texts to ParsePermissionList, and checks the
// values they become. Parse fills the permissions from the same kind of comma-separated text, so
// the list rules in the first test bear on the later ones too.
TEST(AccessTokenTest, PermissionListsAreSplitOnCommasWithoutTrimming) {
  // A piece that matches no known name exactly gives 4, as do " user_friends" with its blank,
  // "Email" and an empty piece at the front or in the middle. An empty piece at the end gives
  // nothing.
  const std::pair<const char*, std::vector<std::int32_t>> cases[] = {
      {"email,user_friends", {1, 2}},
      {"email, user_friends", {1, 4}},
      {"email,", {1}},
      {",email", {4, 1}},
      {"email,,email", {1, 4, 1}},
      {"", {}},
      {"public_profile,publish_actions,Email", {0, 3, 4}}};
  for (const auto& [text, scopes] : cases) EXPECT_EQ(ParsePermissionList(text), scopes) << text;
}

TEST(AccessTokenTest, EveryFieldOfALoginAnswer) {
  AccessToken token;
  ASSERT_TRUE(
      token.Parse("<LoginResponse><UserId>77</UserId><AccessToken>tok-1</AccessToken>"
                  "<ExpirationTimestamp>1700000000</ExpirationTimestamp>"
                  "<Permissions>email,user_friends</Permissions></LoginResponse>"));
  EXPECT_EQ(token.userId, 77u);
  EXPECT_EQ(token.tokenString, "tok-1");
  EXPECT_EQ(token.expirationTimestamp, 1700000000);
  EXPECT_EQ(token.permissions, (std::vector<std::int32_t>{1, 2}));
  EXPECT_FALSE(token.cancelled);
  EXPECT_EQ(token.error, "");
}

TEST(AccessTokenTest, AnswerWithoutATokenIsReadWhole) {
  AccessToken token;
  ASSERT_TRUE(token.Parse(
      "<R><UserId>-1</UserId><ExpirationTimestamp>17</ExpirationTimestamp>"
      "<Permissions>email</Permissions><Cancelled>true</Cancelled><Error>e</Error></R>"));
  // The id is read as signed, and -1 turned into an unsigned 64-bit value is 2^64 - 1.
  EXPECT_EQ(token.userId, 18446744073709551615u);
  EXPECT_EQ(token.expirationTimestamp, 17);
  EXPECT_EQ(token.permissions, std::vector<std::int32_t>{1});
  EXPECT_EQ(token.tokenString, "");
  EXPECT_TRUE(token.cancelled);
  EXPECT_EQ(token.error, "e");

  AccessToken big;
  // This is 2^63, one more than a signed 64-bit value can hold.
  big.Parse("<UserId>9223372036854775808</UserId>");
  EXPECT_EQ(big.userId, 9223372036854775807u) << "the 64-bit reading saturates";
}

}  // namespace
}  // namespace ZVK::Platform
