// Every export called before the context exists: nothing is sent, nothing
// is raised. This process never creates a context.
#include <gtest/gtest.h>

#include "client/context/context.h"
#include "client/exports/record_handles.h"
#include "client/results/app_request.h"
#include "client/zvk_platform.h"

namespace ZVK::Platform {
namespace {

// Calls the exports in a process that has no context and expects their empty results: id 0, null
// or false. Both tests assert the missing context first, because the results mean nothing once
// another test in the same process has created one. For that reason HostedLibrary must not be used
// here.
TEST(ExportsBeforeInitialisationTest, ReturnNothingAndRaiseNothing) {
  ASSERT_FALSE(Context::Exists());
  const zvkLoginScope scopes[] = {1};
  EXPECT_EQ(zvk_Login(), 0u);
  EXPECT_EQ(zvk_Login_WithScopes(1, scopes), 0u);
  EXPECT_EQ(zvk_PopMessage(), nullptr);
  EXPECT_FALSE(zvk_IsLoggedIn());
  EXPECT_EQ(zvk_AccessToken_GetActiveAccessToken(), nullptr);
  EXPECT_EQ(zvk_FeedShare(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(zvk_PurchaseIAP("p", 1, 0, 0, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(zvk_PayPremium(), 0u);
  EXPECT_EQ(
      zvk_AppRequest(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr),
      0u);
  EXPECT_EQ(zvk_LogAppEvent("e", nullptr), 0u);
  EXPECT_EQ(zvk_ActivateApp(), 0u);
  EXPECT_EQ(zvk_FetchEmberAccessToken(), 0u);
  zvk_FreeMessage(nullptr);
  EXPECT_FALSE(zvk_IsPlatformInitialized());
}

TEST(ExportsBeforeInitialisationTest, SendingAnAppRequestSendsNothingAndKeepsTheRecordUnsent) {
  ASSERT_FALSE(Context::Exists());
  AppRequest request;
  // A refused send must leave the flag false, since a record marked as sent is refused by later
  // sends.
  EXPECT_EQ(zvk_AppRequest_Send(Wrap(&request)), 0u);
  EXPECT_FALSE(request.hasBeenSent);
}

}  // namespace
}  // namespace ZVK::Platform
