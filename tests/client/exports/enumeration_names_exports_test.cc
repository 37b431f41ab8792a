// The name exports of the closed sets: each gives its unit's answer (the
// full tables are tested at the unit, tests/client/base/
// enumeration_names_test.cc), and the texts are static, the same pointer at
// every call.
#include <gtest/gtest.h>

#include <string>

#include "client/zvk_platform.h"

namespace {

TEST(EnumerationNamesExportsTest, EachGivesItsUnitsStaticTexts) {
  const struct {
    const char* what;
    const char* (*name)(int);
    int known;
    const char* knownText;
    int unknown;
    const char* unknownText;
  } cases[] = {
      {"zvkLoginScope_ToString", [](int v) { return zvkLoginScope_ToString(v); }, 2, "user_friends",
       9, "unknown"},
      {"zvkMessageType_ToString", [](int v) { return zvkMessageType_ToString(v); }, 6,
       "zvk_EmberAccessToken", 4, "UNKNOWN"},
      {"zvkPlatformInitializeResult_ToString",
       [](int v) { return zvkPlatformInitializeResult_ToString(v); }, -8, "INVALID_CREDENTIALS", -7,
       "UNKNOWN"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.name(c.known), c.knownText) << c.what;
    EXPECT_STREQ(c.name(c.unknown), c.unknownText) << c.what;
    EXPECT_EQ(c.name(c.known), c.name(c.known)) << c.what;
  }
}

TEST(EnumerationNamesExportsTest, InitializeResultFromItsName) {
  EXPECT_EQ(zvkPlatformInitializeResult_FromString("INVALID_CREDENTIALS"), -8);
  EXPECT_EQ(zvkPlatformInitializeResult_FromString("invalid_credentials"), -7);
}

TEST(EnumerationNamesExportsTest, InitializeResultsInWords) {
  const std::pair<zvkPlatformInitializeResult, const char*> cases[] = {
      {ZVK_INITIALIZE_SUCCESS, "Initialised and connected to the platform host."},
      {ZVK_INITIALIZE_SETUP_FAILED,
       "The library could not be set up: the process is out of memory or threads."},
      {ZVK_INITIALIZE_INVALID_APP_ID,
       "The app id is missing or does not read as a number other than 0; nothing was "
       "initialised."},
      {ZVK_INITIALIZE_NO_PIPE_NAME,
       "The command line carries no \"/pn\" pipe name: start the game through the platform's "
       "launcher or a development host; nothing was initialised."},
      {ZVK_INITIALIZE_PIPE_UNAVAILABLE,
       "Initialised, but the platform host's pipe could not be opened (no host serves it, it is "
       "busy, it belongs to another user, or its name is not one the system accepts); every "
       "request tries to connect again, and a later initialisation retries at once."}};
  for (const auto& [value, text] : cases)
    EXPECT_STREQ(zvkPlatformInitializeResult_Describe(value), text) << value;
  // Values that the initialisation never returns, the named ones among them.
  for (int value : {-2, -7, -8, -9, -13, 1}) {
    EXPECT_STREQ(zvkPlatformInitializeResult_Describe(value),
                 "Not a result that zvk_PlatformInitializeWindows returns.")
        << value;
  }
}

TEST(EnumerationNamesExportsTest, MessageTypeConstantsAreTheNamedTypes) {
  const std::pair<zvkMessageType, const char*> cases[] = {
      {ZVK_MESSAGE_TYPE_ACCESS_TOKEN, "zvk_AccessToken"},
      {ZVK_MESSAGE_TYPE_FEED_SHARE, "zvk_FeedShare"},
      {ZVK_MESSAGE_TYPE_PURCHASE, "zvk_Purchase"},
      {ZVK_MESSAGE_TYPE_APP_REQUEST, "zvk_AppRequest"},
      {ZVK_MESSAGE_TYPE_EMBER_ACCESS_TOKEN, "zvk_EmberAccessToken"},
      {ZVK_MESSAGE_TYPE_NONE, "UNKNOWN"}};
  for (const auto& [value, text] : cases)
    EXPECT_STREQ(zvkMessageType_ToString(value), text) << value;
}

}  // namespace
