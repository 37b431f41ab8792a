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
      {"zvkPlatformInitializeResult_Describe",
       [](int v) { return zvkPlatformInitializeResult_Describe(v); }, ZVK_INITIALIZE_NO_PIPE_NAME,
       "The command line carries no \"/pn\" pipe name: start the game through the platform's "
       "launcher or a development host; nothing was initialised.",
       -7, "Not a result that zvk_PlatformInitializeWindows returns."},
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

}  // namespace
