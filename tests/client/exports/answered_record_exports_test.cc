// Records read from answers the host sent, through their exports: every
// accessor, the error exports on every kind, sending an app request.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "client/zvk_platform.h"
#include "tests/client/exports/answered_requests.h"
#include "tests/client/hosted_library.h"

namespace ZVK::Testing {
namespace {

[[maybe_unused]] HostedLibrary& g_library = HostedLibrary::Get();

TEST(AnsweredRecordExportsTest, PurchaseThroughItsTwelveAccessors) {
  auto message = Answered(
      "<PayResponse><PaymentId>pay-1</PaymentId><Amount>199</Amount><Currency>EUR</Currency>"
      "<PurchaseTime>1700000001</PurchaseTime><ProductId>gem</ProductId>"
      "<PurchaseToken>ptok</PurchaseToken><Quantity>3</Quantity><RequestId>r-9</RequestId>"
      "<Status>completed</Status><SignedRequest>sig.nature</SignedRequest><ErrorCode>-4</ErrorCode>"
      "<ErrorMessage>own</ErrorMessage><Error>general</Error></PayResponse>",
      [] { return zvk_PurchaseIAP("gem", 3, 0, 0, nullptr, nullptr, nullptr); });
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(zvk_Message_GetType(message.get()), 3);
  const zvkPurchase* p = zvk_Message_Purchase(message.get());
  EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_Purchase_GetPaymentID(p, b, s); }), "pay-1");
  EXPECT_EQ(zvk_Purchase_GetAmount(p), 199u);
  EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_Purchase_GetCurrency(p, b, s); }), "EUR");
  EXPECT_EQ(zvk_Purchase_GetPurchaseTime(p), 1700000001);
  EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_Purchase_GetProductId(p, b, s); }), "gem");
  EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_Purchase_GetPurchaseToken(p, b, s); }),
            "ptok");
  EXPECT_EQ(zvk_Purchase_GetQuantity(p), 3u);
  EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_Purchase_GetRequestId(p, b, s); }), "r-9");
  EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_Purchase_GetStatus(p, b, s); }),
            "completed");
  EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_Purchase_GetSignedRequest(p, b, s); }),
            "sig.nature");
  EXPECT_EQ(zvk_Purchase_GetErrorCode(p), -4);
  EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_Purchase_GetErrorMessage(p, b, s); }),
            "own");
  EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_Error_GetErrorMessage(p, b, s); }),
            "general");

  // A buffer exactly as long as the text gets all but its last byte.
  char exact[9] = "????????";
  EXPECT_EQ(zvk_Purchase_GetStatus(p, exact, 9), 9u);
  EXPECT_STREQ(exact, "complete");
}

TEST(AnsweredRecordExportsTest, ErrorExportsAgreeOnEveryRecordKind) {
  const std::string failure = "<Cancelled>true</Cancelled><Error>boom</Error>";
  std::vector<std::unique_ptr<zvkMessage>> messages;
  messages.push_back(Answered("<R>" + failure + "</R>", [] { return zvk_Login(); }));
  messages.push_back(Answered("<R>" + failure + "</R>", [] {
    return zvk_FeedShare(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }));
  messages.push_back(Answered("<R>" + failure + "</R>", [] { return zvk_PayPremium(); }));
  messages.push_back(Answered("<R>" + failure + "</R>", [] {
    return zvk_AppRequest(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                          nullptr);
  }));
  messages.push_back(
      Answered("<R>" + failure + "</R>", [] { return zvk_FetchEmberAccessToken(); }));
  const void* records[] = {
      zvk_Message_AccessToken(messages[0].get()), zvk_Message_FeedShare(messages[1].get()),
      zvk_Message_Purchase(messages[2].get()), zvk_Message_AppRequest(messages[3].get()),
      zvk_Message_EmberAccessToken(messages[4].get())};
  for (const void* record : records) {
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(zvk_Error_IsResponseError(record));
    EXPECT_TRUE(zvk_Error_IsResponseCancelled(record));
    EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_Error_GetErrorMessage(record, b, s); }),
              "boom");
  }
  auto clean = Answered("<R><Error></Error></R>", [] { return zvk_PayPremium(); });
  EXPECT_FALSE(zvk_Error_IsResponseError(zvk_Message_Purchase(clean.get())));
  EXPECT_FALSE(zvk_Error_IsResponseCancelled(zvk_Message_Purchase(clean.get())));
}

std::unique_ptr<zvkMessage> AppRequestAnswered(const std::string& fields) {
  return Answered("<AppRequestResponse>" + fields + "</AppRequestResponse>", [] {
    return zvk_AppRequestWithPreSendCallback("m", nullptr, nullptr, "7,8", nullptr, nullptr, 0,
                                             nullptr, nullptr);
  });
}

TEST(AnsweredRecordExportsTest, AppRequestIsSentOnceAndOnlyWhenNotSentOrCancelled) {
  auto fresh = AppRequestAnswered("<RequestObjectId>obj</RequestObjectId><To>7,8</To>");
  zvkAppRequest* record = zvk_Message_AppRequest(fresh.get());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(
      TextOf([&](char* b, size_t s) { return zvk_AppRequest_GetRequestObjectId(record, b, s); }),
      "obj");
  EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_AppRequest_GetTo(record, b, s); }), "7,8");
  EXPECT_FALSE(zvk_AppRequest_HasBeenSent(record));

  HostedLibrary::Get().Answer(
      "<AppRequestResponse><HasBeenSent>true</HasBeenSent></AppRequestResponse>");
  const zvkRequestId sent = zvk_AppRequest_Send(record);
  EXPECT_NE(sent, 0u);
  EXPECT_TRUE(zvk_AppRequest_HasBeenSent(record));
  auto answer = NextMessage();
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->requestId, sent);
  EXPECT_EQ(zvk_Message_GetType(answer.get()), 5);
  EXPECT_TRUE(zvk_AppRequest_HasBeenSent(zvk_Message_AppRequest(answer.get())));
  EXPECT_EQ(
      HostedLibrary::Get().Requests(),
      std::vector<std::string>{"<AppRequestSendRequest><To>7,8</To></AppRequestSendRequest>"});
  EXPECT_EQ(zvk_AppRequest_Send(record), 0u) << "a second send";

  for (const char* fields : {"<HasBeenSent>true</HasBeenSent>", "<Cancelled>true</Cancelled>"}) {
    auto message = AppRequestAnswered(fields);
    HostedLibrary::Get().Answer("<Ok></Ok>");
    EXPECT_EQ(zvk_AppRequest_Send(zvk_Message_AppRequest(message.get())), 0u) << fields;
    EXPECT_TRUE(HostedLibrary::Get().Requests().empty()) << fields;
  }
  for (const char* text : {"True", "1", ""}) {
    auto message = AppRequestAnswered(std::string("<HasBeenSent>") + text + "</HasBeenSent>");
    EXPECT_FALSE(zvk_AppRequest_HasBeenSent(zvk_Message_AppRequest(message.get()))) << text;
  }
  EXPECT_EQ(zvk_AppRequest_Send(nullptr), 0u);
}

TEST(AnsweredRecordExportsTest, FeedSharePostId) {
  auto message = Answered("<R><PostId>-1</PostId></R>", [] {
    return zvk_FeedShare(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
  EXPECT_EQ(zvk_FeedShare_GetPostID(zvk_Message_FeedShare(message.get())), 18446744073709551615u);
  EXPECT_EQ(zvk_FeedShare_GetPostID(nullptr), 0u);
}

struct EmberCase {
  const char* what;
  std::string accounts;  // the text inside "<Accounts>"
  std::vector<std::tuple<zvkEmberAccountType, std::string, std::string>> expected;
};

TEST(AnsweredRecordExportsTest, EmberAccountsWithAndWithoutWhiteSpace) {
  const std::string lantern =
      "<Account><AccountType>LANTERN</AccountType><Id>7</Id><AccessToken>a</AccessToken></Account>";
  const std::string kelvane =
      "<Account><AccountType>ZORVEK_KELVANE</AccountType><Id>8</Id><AccessToken>b</AccessToken></"
      "Account>";
  const std::vector<EmberCase> cases = {
      {"back to back", lantern + kelvane, {{1, "7", "a"}, {2, "8", "b"}}},
      {"blank before the first", " " + lantern + kelvane, {{1, "7", "a"}, {2, "8", "b"}}},
      {"line breaks between",
       "\n" + lantern + "\r\n  " + kelvane + "\n",
       {{1, "7", "a"}, {2, "8", "b"}}},
      {"lower-case type",
       "<Account><AccountType>lantern</AccountType><Id>1</Id></Account>",
       {{0, "1", ""}}},
      {"empty list", "", {}},
  };
  for (const EmberCase& c : cases) {
    auto message =
        Answered("<R><AccessToken>main</AccessToken><Accounts>" + c.accounts + "</Accounts></R>",
                 [] { return zvk_FetchEmberAccessToken(); });
    ASSERT_NE(message, nullptr) << c.what;
    EXPECT_EQ(zvk_Message_GetType(message.get()), 6);
    const zvkEmberAccessToken* token = zvk_Message_EmberAccessToken(message.get());
    EXPECT_EQ(
        TextOf([&](char* b, size_t s) { return zvk_EmberAccessToken_GetTokenString(token, b, s); }),
        "main");
    ASSERT_EQ(zvk_EmberAccessToken_GetNumberOfAccounts(token), c.expected.size()) << c.what;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const auto& [type, id, access] = c.expected[i];
      EXPECT_EQ(zvk_EmberAccessToken_GetAccountType(token, i), type) << c.what;
      EXPECT_EQ(TextOf([&](char* b, size_t s) {
                  return zvk_EmberAccessToken_GetAccountID(token, i, b, s);
                }),
                id);
      EXPECT_EQ(TextOf([&](char* b, size_t s) {
                  return zvk_EmberAccessToken_GetAccountAccessTokenString(token, i, b, s);
                }),
                access);
    }
    const size_t past = c.expected.size();
    char untouched[4] = "???";
    EXPECT_EQ(zvk_EmberAccessToken_GetAccountType(token, past), 0);
    EXPECT_EQ(zvk_EmberAccessToken_GetAccountID(token, past, untouched, 4), 0u);
    EXPECT_EQ(zvk_EmberAccessToken_GetAccountAccessTokenString(token, past, untouched, 4), 0u);
    EXPECT_STREQ(untouched, "???");
  }
}

TEST(AnsweredRecordExportsTest, EmberTokenIsTheFirstAccessTokenAnywhere) {
  auto message = Answered(
      "<R><Accounts><Account><Id>1</Id><AccessToken>inner</AccessToken></Account></Accounts>"
      "<AccessToken>outer</AccessToken></R>",
      [] { return zvk_FetchEmberAccessToken(); });
  const zvkEmberAccessToken* token = zvk_Message_EmberAccessToken(message.get());
  EXPECT_EQ(
      TextOf([&](char* b, size_t s) { return zvk_EmberAccessToken_GetTokenString(token, b, s); }),
      "inner");
  EXPECT_EQ(zvk_EmberAccessToken_GetNumberOfAccounts(nullptr), 0u);
}

}  // namespace
}  // namespace ZVK::Testing
