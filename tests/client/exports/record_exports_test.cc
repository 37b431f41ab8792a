// The record accessors on records made in the test: copying out, null
// handles, and the handle layout every record shares.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "client/exports/record_handles.h"
#include "client/zvk_platform.h"

namespace ZVK::Platform {
namespace {

TEST(AccessTokenExportsTest, AccessorsCopyOutAndHandleNull) {
  AccessToken token;
  token.userId = 42;
  token.tokenString = "tok";
  token.permissions = {1, 2, 4};
  token.expirationTimestamp = -5;
  const zvkAccessToken* handle = Wrap(&token);
  EXPECT_TRUE(zvk_AccessToken_IsValid(handle));
  EXPECT_EQ(zvk_AccessToken_GetUserID(handle), 42u);
  EXPECT_EQ(zvk_AccessToken_GetExpirationTimestamp(handle), -5);
  char text[4] = "???";
  EXPECT_EQ(zvk_AccessToken_GetTokenString(handle, text, 3), 3u);
  EXPECT_STREQ(text, "to");
  EXPECT_EQ(zvk_AccessToken_GetTokenString(handle, text, 4), 3u);
  EXPECT_STREQ(text, "tok");

  zvkLoginScope scopes[3] = {9, 9, 9};
  EXPECT_EQ(zvk_AccessToken_GetPermissions(handle, nullptr, 0), 3u);
  EXPECT_EQ(zvk_AccessToken_GetPermissions(handle, scopes, 2), 3u);
  EXPECT_EQ(scopes[0], 9) << "too small an array receives nothing";
  EXPECT_EQ(zvk_AccessToken_GetPermissions(handle, scopes, 3), 3u);
  EXPECT_EQ(std::vector<zvkLoginScope>(scopes, scopes + 3), (std::vector<zvkLoginScope>{1, 2, 4}));

  EXPECT_FALSE(zvk_AccessToken_IsValid(nullptr));
  EXPECT_EQ(zvk_AccessToken_GetUserID(nullptr), 0u);
  EXPECT_EQ(zvk_AccessToken_GetExpirationTimestamp(nullptr), 0);
  EXPECT_EQ(zvk_AccessToken_GetTokenString(nullptr, text, 4), 0u);
  EXPECT_EQ(zvk_AccessToken_GetPermissions(nullptr, scopes, 3), 0u);
}

TEST(AccessTokenExportsTest, AnAnswerWithoutATokenIsNotValid) {
  AccessToken token;
  ASSERT_TRUE(token.Parse(
      "<R><UserId>-1</UserId><ExpirationTimestamp>17</ExpirationTimestamp>"
      "<Permissions>email</Permissions><Cancelled>true</Cancelled><Error>e</Error></R>"));
  EXPECT_FALSE(zvk_AccessToken_IsValid(Wrap(&token)));
}

TEST(RecordExportsTest, AnEmptyPurchaseReadsAsZeroAndEmpty) {
  Purchase empty;
  ASSERT_TRUE(empty.Parse("<PayResponse></PayResponse>"));
  EXPECT_EQ(zvk_Purchase_GetAmount(Wrap(&empty)), 0u);
  EXPECT_EQ(zvk_Purchase_GetPaymentID(Wrap(&empty), nullptr, 0), 0u);
}

TEST(RecordExportsTest, NullRecordsGiveZeroAndWriteNothing) {
  char buffer[4] = "???";
  EXPECT_EQ(zvk_Purchase_GetPaymentID(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_Purchase_GetAmount(nullptr), 0u);
  EXPECT_EQ(zvk_Purchase_GetCurrency(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_Purchase_GetPurchaseTime(nullptr), 0);
  EXPECT_EQ(zvk_Purchase_GetProductId(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_Purchase_GetPurchaseToken(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_Purchase_GetQuantity(nullptr), 0u);
  EXPECT_EQ(zvk_Purchase_GetRequestId(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_Purchase_GetStatus(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_Purchase_GetSignedRequest(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_Purchase_GetErrorCode(nullptr), 0);
  EXPECT_EQ(zvk_Purchase_GetErrorMessage(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_AppRequest_GetTo(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_AppRequest_GetRequestObjectId(nullptr, buffer, 4), 0u);
  EXPECT_FALSE(zvk_AppRequest_HasBeenSent(nullptr));
  EXPECT_FALSE(zvk_Error_IsResponseError(nullptr));
  EXPECT_FALSE(zvk_Error_IsResponseCancelled(nullptr));
  EXPECT_EQ(zvk_Error_GetErrorMessage(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_EmberAccessToken_GetTokenString(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_EmberAccessToken_GetAccountType(nullptr, 0), 0);
  EXPECT_EQ(zvk_EmberAccessToken_GetAccountID(nullptr, 0, buffer, 4), 0u);
  EXPECT_EQ(zvk_EmberAccessToken_GetAccountAccessTokenString(nullptr, 0, buffer, 4), 0u);
  EXPECT_EQ(zvk_EmberAccessToken_GetNumberOfAccounts(nullptr), 0u);
  EXPECT_EQ(zvk_FeedShare_GetPostID(nullptr), 0u);
  EXPECT_STREQ(buffer, "???");
}

TEST(RecordExportsTest, EveryRecordBeginsWithItsResponseBase) {
  AccessToken token;
  FeedShare share;
  Purchase purchase;
  AppRequest request;
  EmberAccessToken ember;
  const std::pair<const void*, const ResponseBase*> records[] = {{&token, &token},
                                                                 {&share, &share},
                                                                 {&purchase, &purchase},
                                                                 {&request, &request},
                                                                 {&ember, &ember}};
  for (const auto& [record, base] : records) {
    EXPECT_EQ(record, static_cast<const void*>(base));
    EXPECT_EQ(UnwrapAnyRecord(record), base);
  }
}

}  // namespace
}  // namespace ZVK::Platform
