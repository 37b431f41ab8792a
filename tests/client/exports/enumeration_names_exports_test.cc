// The name exports of the closed sets.
#include <gtest/gtest.h>

#include <utility>

#include "client/zvk_platform.h"

namespace {

TEST(EnumerationNamesExportsTest, LoginScopes) {
  const std::pair<zvkLoginScope, const char*> cases[] = {
      {0, "public_profile"},  {1, "email"},   {2, "user_friends"},
      {3, "publish_actions"}, {4, "unknown"}, {-1, "unknown"}};
  for (const auto& [value, text] : cases)
    EXPECT_STREQ(zvkLoginScope_ToString(value), text) << value;
}

TEST(EnumerationNamesExportsTest, MessageTypes) {
  const std::pair<zvkMessageType, const char*> cases[] = {
      {1, "zvk_AccessToken"},      {2, "zvk_FeedShare"}, {3, "zvk_Purchase"}, {5, "zvk_AppRequest"},
      {6, "zvk_EmberAccessToken"}, {0, "UNKNOWN"},       {4, "UNKNOWN"},      {7, "UNKNOWN"}};
  for (const auto& [value, text] : cases)
    EXPECT_STREQ(zvkMessageType_ToString(value), text) << value;
}

TEST(EnumerationNamesExportsTest, InitializeResultsRoundTripAndUnknownTexts) {
  for (int value = 0; value >= -8; --value) {
    EXPECT_EQ(zvkPlatformInitializeResult_FromString(zvkPlatformInitializeResult_ToString(value)),
              value);
  }
  EXPECT_STREQ(zvkPlatformInitializeResult_ToString(0), "SUCCESS");
  EXPECT_STREQ(zvkPlatformInitializeResult_ToString(-8), "INVALID_CREDENTIALS");
  for (int value : {-7, -10, -11, -12, 1}) {
    EXPECT_STREQ(zvkPlatformInitializeResult_ToString(value), "UNKNOWN") << value;
  }
  EXPECT_EQ(zvkPlatformInitializeResult_FromString("SUCCESS"), 0);
  for (const char* text : {"success", "SUCCESS ", "", "UNKNOWN"}) {
    EXPECT_EQ(zvkPlatformInitializeResult_FromString(text), -7) << text;
  }
  EXPECT_EQ(zvkPlatformInitializeResult_FromString(nullptr), -7);
}

}  // namespace
