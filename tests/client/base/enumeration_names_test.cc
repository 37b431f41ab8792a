// The closed sets and their names, read in both directions.
#include "client/base/enumeration_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "client/zvk_platform.h"

namespace ZVK::Platform {
namespace {

// The numbers have a hole at 4, so a range check from 1 to 6 would not do for IsMessageType. It
// has to be true for exactly the values that have a name of their own.
TEST(EnumerationNamesTest, MessageTypes) {
  const std::pair<std::int32_t, const char*> cases[] = {{1, "zvk_AccessToken"},
                                                        {2, "zvk_FeedShare"},
                                                        {3, "zvk_Purchase"},
                                                        {5, "zvk_AppRequest"},
                                                        {6, "zvk_EmberAccessToken"},
                                                        {0, "UNKNOWN"},
                                                        {4, "UNKNOWN"},
                                                        {7, "UNKNOWN"},
                                                        {-1, "UNKNOWN"}};
  for (const auto& [value, text] : cases) {
    EXPECT_STREQ(MessageTypeName(value), text) << value;
    EXPECT_EQ(IsMessageType(value), std::string(text) != "UNKNOWN") << value;
  }
  // The table above uses plain numbers and would not notice a changed constant, so the constants
  // are pinned here. kAppEvent is 0 and has a constant, yet its name is "UNKNOWN" and
  // IsMessageType(0) is false.
  EXPECT_EQ(MessageTypes::kAppEvent, 0);
  EXPECT_EQ(MessageTypes::kAccessToken, 1);
  EXPECT_EQ(MessageTypes::kFeedShare, 2);
  EXPECT_EQ(MessageTypes::kPurchase, 3);
  EXPECT_EQ(MessageTypes::kAppRequest, 5);
  EXPECT_EQ(MessageTypes::kEmberAccessToken, 6);
}

TEST(EnumerationNamesTest, LoginScopesBothWays) {
  const std::pair<std::int32_t, const char*> names[] = {
      {0, "public_profile"},  {1, "email"},   {2, "user_friends"},
      {3, "publish_actions"}, {4, "unknown"}, {-1, "unknown"}};
  for (const auto& [value, text] : names) EXPECT_STREQ(LoginScopeName(value), text) << value;
  // Parsing undoes naming for the four known scopes, 0 to 3.
  for (std::int32_t scope = 0; scope < 4; ++scope)
    EXPECT_EQ(ParseLoginScope(LoginScopeName(scope)), scope);
  // The match is exact: another case or a blank on either side makes a word unknown. The word
  // "unknown" takes the same way, so it also leads back to 4.
  for (const char* word : {"unknown", "Email", " email", "email ", ""})
    EXPECT_EQ(ParseLoginScope(word), kUnknownLoginScope) << word;
  EXPECT_EQ(kUnknownLoginScope, 4);
}

TEST(EnumerationNamesTest, InitializeResultsRoundTripAndUnknownTexts) {
  // The round trip includes -7, whose name is "UNKNOWN": the way back gives -7 for that text as
  // for every unmatched one.
  for (int value = 0; value >= -8; --value)
    EXPECT_EQ(InitializeResultFromName(InitializeResultName(value)), value);
  EXPECT_STREQ(InitializeResultName(0), "SUCCESS");
  EXPECT_STREQ(InitializeResultName(-8), "INVALID_CREDENTIALS");
  // Several values share the name "UNKNOWN", so for -10, -11, -12 and 1 the way back would give -7
  // and not the value it started from.
  for (int value : {-7, -10, -11, -12, 1})
    EXPECT_STREQ(InitializeResultName(value), "UNKNOWN") << value;
  for (const char* text : {"success", "SUCCESS ", "", "UNKNOWN"})
    EXPECT_EQ(InitializeResultFromName(text), -7) << text;
  // A null name is accepted and treated like an unmatched text.
  EXPECT_EQ(InitializeResultFromName(nullptr), -7);
}

// The sentences are compared word for word, so a changed wording in the library needs the same
// change here.
TEST(EnumerationNamesTest, InitializeResultsInWords) {
  const std::pair<std::int32_t, const char*> cases[] = {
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
    EXPECT_STREQ(InitializeResultDescription(value), text) << value;
  // Values that the initialisation never returns, the named ones among them.
  for (int value : {-2, -7, -8, -9, -13, 1}) {
    // Having a name does not give a value a description: -8 is named "INVALID_CREDENTIALS", yet it
    // gets the general sentence, as does 1, which has no name.
    EXPECT_STREQ(InitializeResultDescription(value),
                 "Not a result that zvk_PlatformInitializeWindows returns.")
        << value;
  }
}

// The public header and MessageTypes define the same numbers separately. Changing one without the
// other would make a game that compares with the header's constants misread the type of a message.
TEST(EnumerationNamesTest, HeaderConstantsAreTheMessageTypes) {
  const std::pair<int, std::int32_t> cases[] = {
      {ZVK_MESSAGE_TYPE_NONE, MessageTypes::kAppEvent},
      {ZVK_MESSAGE_TYPE_ACCESS_TOKEN, MessageTypes::kAccessToken},
      {ZVK_MESSAGE_TYPE_FEED_SHARE, MessageTypes::kFeedShare},
      {ZVK_MESSAGE_TYPE_PURCHASE, MessageTypes::kPurchase},
      {ZVK_MESSAGE_TYPE_APP_REQUEST, MessageTypes::kAppRequest},
      {ZVK_MESSAGE_TYPE_EMBER_ACCESS_TOKEN, MessageTypes::kEmberAccessToken}};
  for (const auto& [constant, type] : cases) EXPECT_EQ(constant, type);
}

// Names match exactly, and 0 stands for every other text, so a trailing blank or lower case loses
// the type without any error.
TEST(EnumerationNamesTest, EmberAccountTypes) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"LANTERN", 1}, {"ZORVEK_KELVANE", 2}, {"lantern", 0}, {"LANTERN ", 0}, {"", 0}};
  for (const auto& [name, type] : cases) EXPECT_EQ(EmberAccountTypeFromName(name), type) << name;
}

}  // namespace
}  // namespace ZVK::Platform
