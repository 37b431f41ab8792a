// Every request document as the host receives it over the real pipe, and
// every record read from an answer the host sent, through its exports.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/context/context.h"
#include "client/requests/message_queue.h"
#include "client/results/message.h"
#include "client/zvk_platform.h"
#include "tests/client/hosted_library.h"

namespace ZVK::Platform {
namespace {

using Testing::HostedLibrary;

// Nothing reads this reference. Its initialiser calls Get() while the program's static objects are
// set up, so the library and its host are there before the first test runs, whichever test a
// filter picks.
[[maybe_unused]] HostedLibrary& g_library = HostedLibrary::Get();

// Polls once a millisecond for up to ten seconds. The condition is tested before the deadline in
// every round, so one that comes true during the last sleep still counts. A timeout only returns
// false; the caller has to check it.
bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits for the answers to `count` requests to be queued, null entries too.
bool WaitForQueued(size_t count) {
  // The size is the only sign of an answered app event, because popping its entry gives null just
  // as popping an empty queue does.
  return WaitUntil([&] { return Context::Get().messageQueue().Size() >= count; });
}

// Pops until something other than null comes, so it also swallows the null entries of app events.
// After ten seconds without a message it returns null, which callers need to check before they
// read from it.
std::unique_ptr<zvkMessage> NextMessage() {
  std::unique_ptr<zvkMessage> message;
  // The comma expression first takes the popped pointer into `message` and then tests it, so the
  // message that ends the wait is the one returned.
  WaitUntil([&] { return (message.reset(zvk_PopMessage()), message != nullptr); });
  return message;
}

// The document the host received for the request made by `call`.
template <typename Call>
std::string DocumentOf(Call&& call) {
  // The answer is set before the call, since the host may reply at once. The tests also rely on
  // Answer() starting a new list of requests: without that, Requests() below would still hold
  // those of earlier calls.
  HostedLibrary::Get().Answer("<Ok></Ok>");
  // Messages left by earlier steps are counted first, so that the wait ends with this request's
  // own answer and not with an old one.
  const size_t before = Context::Get().messageQueue().Size();
  EXPECT_NE(call(), 0u);
  // Once the answer is queued, the host must have read the whole document, so the list of requests
  // is complete from here on. The loop below then empties the queue for the next call.
  EXPECT_TRUE(WaitForQueued(before + 1));
  while (Context::Get().messageQueue().Size() > 0) zvk_FreeMessage(zvk_PopMessage());
  // With any number of requests other than one, the result is a text such as "<2 requests>", which
  // makes the caller's comparison fail and shows the count.
  const auto requests = HostedLibrary::Get().Requests();
  return requests.size() == 1 ? requests[0] : "<" + std::to_string(requests.size()) + " requests>";
}

// Text through a record accessor: asks for the length first, then reads.
template <typename Get>
std::string TextOf(Get&& get) {
  // Without a buffer the accessor returns the length without the terminator. For "pay-1" that is
  // 5, so the buffer gets 6 bytes, the second call returns 5 again, and resize() drops the
  // terminator.
  const size_t length = get(nullptr, 0);
  std::string text(length + 1, '\0');
  EXPECT_EQ(get(text.data(), text.size()), length);
  text.resize(length);
  return text;
}

// The size adds up as 14 for the opening tag, 19 for the app id, 41 for the permissions and 15 for
// the closing tag.
TEST(DocumentsTest, LoginIsThe89ByteDocument) {
  EXPECT_EQ(
      DocumentOf([] { return zvk_Login(); }),
      "<LoginRequest><AppId>1234</AppId><Permissions>public_profile</Permissions></LoginRequest>");
}

TEST(DocumentsTest, FeedShareWritesEveryTextGivenInOrder) {
  EXPECT_EQ(
      DocumentOf([] { return zvk_FeedShare("1", "l", "ln", "lc", "ld", "pl", "ms"); }),
      "<FeedShareRequest><AppId>1234</AppId><ToId>1</ToId><Link>l</Link><LinkName>ln</LinkName>"
      "<LinkCaption>lc</LinkCaption><LinkDescription>ld</LinkDescription>"
      "<PictureLink>pl</PictureLink><MediaSource>ms</MediaSource></FeedShareRequest>");
  // A null text leaves its element out, while an empty one writes an empty element, as for the
  // media source here.
  EXPECT_EQ(DocumentOf(
                [] { return zvk_FeedShare(nullptr, "l", nullptr, nullptr, nullptr, nullptr, ""); }),
            "<FeedShareRequest><AppId>1234</AppId><Link>l</Link><MediaSource></MediaSource>"
            "</FeedShareRequest>");
}

TEST(DocumentsTest, PayDocumentsOfBothPurchaseCalls) {
  // The three numbers are quantity, minimum and maximum, in the order in which the document writes
  // them.
  EXPECT_EQ(DocumentOf([] { return zvk_PurchaseIAP("gem", 2, 1, 5, "r-1", "pp", "USD"); }),
            "<PayRequest><AppId>1234</AppId><Method>pay</Method><Action>purchaseiap</Action>"
            "<ProductId>gem</ProductId><Quantity>2</Quantity><QuantityMin>1</QuantityMin>"
            "<QuantityMax>5</QuantityMax><RequestId>r-1</RequestId><PricepointId>pp</PricepointId>"
            "<TestCurrency>USD</TestCurrency></PayRequest>");
  // A count of 0 is left out like a null text. The minimum of -1 is not refused: it is written as
  // an unsigned 32-bit number, 4294967296 - 1 = 4294967295.
  EXPECT_EQ(DocumentOf([] { return zvk_PurchaseIAP("gem", 0, -1, 0, nullptr, nullptr, nullptr); }),
            "<PayRequest><AppId>1234</AppId><Method>pay</Method><Action>purchaseiap</Action>"
            "<ProductId>gem</ProductId><QuantityMin>4294967295</QuantityMin></PayRequest>");
  // A product given by its address changes two things: the action is "purchaseitem", and the
  // element is "Product" in place of "ProductId".
  EXPECT_EQ(
      DocumentOf([] {
        return zvk_PurchaseIAPWithProductURL("https://x/p", 3, 0, 0, "r", nullptr, nullptr);
      }),
      "<PayRequest><AppId>1234</AppId><Method>pay</Method><Action>purchaseitem</Action>"
      "<Product>https://x/p</Product><Quantity>3</Quantity><RequestId>r</RequestId></PayRequest>");
  EXPECT_EQ(DocumentOf([] { return zvk_PayPremium(); }),
            "<PayPremiumRequest><AppId>1234</AppId></PayPremiumRequest>");
}

TEST(DocumentsTest, AppRequestDocuments) {
  // With everything null or 0, the limit on recipients is left out too, but PreSendCallback is
  // still written as 0. The call with the callback writes 1 there.
  EXPECT_EQ(DocumentOf([] {
              return zvk_AppRequest(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                    nullptr, nullptr);
            }),
            "<AppRequestRequest><AppId>1234</AppId><PreSendCallback>0</PreSendCallback></"
            "AppRequestRequest>");
  EXPECT_EQ(
      DocumentOf([] {
        return zvk_AppRequestWithPreSendCallback("m", "send", "o", "1,2", "f", "3", 10, "d", "t");
      }),
      "<AppRequestRequest><AppId>1234</AppId><Message>m</Message><ActionType>send</ActionType>"
      "<ObjectId>o</ObjectId><To>1,2</To><Filters>f</Filters><ExcludeIDs>3</ExcludeIDs>"
      "<MaxRecipients>10</MaxRecipients><Data>d</Data><Title>t</Title>"
      "<PreSendCallback>1</PreSendCallback></AppRequestRequest>");
  EXPECT_EQ(DocumentOf([] { return zvk_FetchEmberAccessToken(); }),
            "<FetchEmberAccessTokenRequest><AppId>1234</AppId></FetchEmberAccessTokenRequest>");
}

TEST(DocumentsTest, AppEventsCarryTheTokenAndParametersInKeyOrder) {
  // The library keeps the token from this answer and puts it into the app events that follow, here
  // and in the loop below.
  HostedLibrary::Get().Answer("<LoginResponse><AccessToken>tk</AccessToken></LoginResponse>");
  zvk_Login();
  // Without this wait, the first event could be written before the token has arrived and would go
  // out without it.
  ASSERT_NE(NextMessage(), nullptr);
  zvkFormData* form = zvk_FormData_CreateNew();
  // The keys are set out of order to show that the document sorts them. Key and value each come
  // with a length, and a null value of length 0 becomes an empty Value element.
  zvk_FormData_Set(form, "b", 1, "2", 1);
  zvk_FormData_Set(form, "a", 1, "1", 1);
  zvk_FormData_Set(form, "e", 1, nullptr, 0);
  EXPECT_EQ(DocumentOf([&] { return zvk_LogAppEvent("level_up", form); }),
            "<AppEventRequest><AppId>1234</AppId><AccessToken>tk</AccessToken><EventName>level_up</"
            "EventName>"
            "<Parameters><Parameter><Key>a</Key><Value>1</Value></Parameter>"
            "<Parameter><Key>b</Key><Value>2</Value></Parameter>"
            "<Parameter><Key>e</Key><Value></Value></Parameter></Parameters></AppEventRequest>");
  // The form still belongs to the caller after the event is logged, so the caller disposes of it.
  zvk_FormData_Dispose(form);

  // The number has at most six significant digits, so 1234567 becomes 1.23457e+06, and trailing
  // zeros are dropped. A value of 0 leaves the element out.
  const std::pair<float, const char*> values[] = {
      {2.5f, "<ValueToSum>2.5</ValueToSum>"},
      {100.0f, "<ValueToSum>100</ValueToSum>"},
      {1.5f, "<ValueToSum>1.5</ValueToSum>"},
      {1234567.0f, "<ValueToSum>1.23457e+06</ValueToSum>"},
      {0.0f, ""}};
  // A null event name leaves out its element, but a null form still writes an empty Parameters
  // element.
  for (const auto& [value, element] : values) {
    EXPECT_EQ(DocumentOf([&] { return zvk_LogAppEventWithValueToSum(nullptr, nullptr, value); }),
              std::string("<AppEventRequest><AppId>1234</AppId><AccessToken>tk</AccessToken>"
                          "<Parameters></Parameters>") +
                  element + "</AppEventRequest>")
        << value;
  }
}

TEST(DeliveryTest, AnsweredAppEventPopsAsOneNullEntryBeforeTheNextMessage) {
  while (Context::Get().messageQueue().Size() > 0) zvk_FreeMessage(zvk_PopMessage());
  HostedLibrary::Get().Answer("<Ok></Ok>");
  zvk_LogAppEvent("e", nullptr);
  // The event must be answered before the host gets its next answer; otherwise the event could
  // receive the one meant for the feed share.
  ASSERT_TRUE(WaitForQueued(1));
  HostedLibrary::Get().Answer("<FeedShareResponse><PostId>5</PostId></FeedShareResponse>");
  zvk_FeedShare(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(WaitForQueued(2));
  // Null does not mean that the queue is empty: the feed share is still waiting behind this entry.
  // A caller that stops at the first null gets it only when it pops again.
  EXPECT_EQ(zvk_PopMessage(), nullptr) << "the app event's entry";
  std::unique_ptr<zvkMessage> share(zvk_PopMessage());
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(zvk_FeedShare_GetPostID(zvk_Message_FeedShare(share.get())), 5u);
}

// Sends a request whose answer is `answer` and returns its message.
template <typename Call>
std::unique_ptr<zvkMessage> Answered(const std::string& answer, Call&& call) {
  // Fits only requests whose answer becomes a message. For an app event, NextMessage() would drop
  // the null entry and wait out its ten seconds.
  HostedLibrary::Get().Answer(answer);
  EXPECT_NE(call(), 0u);
  return NextMessage();
}

TEST(RecordsTest, PurchaseThroughItsTwelveAccessors) {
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
  // The purchase's own message comes from "ErrorMessage", while the export shared by all records
  // reads "Error". The answer fills the two differently, so a mix-up would show.
  EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_Purchase_GetErrorMessage(p, b, s); }),
            "own");
  EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_Error_GetErrorMessage(p, b, s); }),
            "general");

  // A buffer exactly as long as the text gets all but its last byte.
  char exact[9] = "????????";
  // The result is the full length even when the text is cut. "completed" has 9 characters and
  // needs 10 bytes, so a result not smaller than the buffer's size tells the caller that something
  // is missing.
  EXPECT_EQ(zvk_Purchase_GetStatus(p, exact, 9), 9u);
  EXPECT_STREQ(exact, "complete");
}

TEST(RecordsTest, ErrorExportsAgreeOnEveryRecordKind) {
  const std::string failure = "<Cancelled>true</Cancelled><Error>boom</Error>";
  // Keeps the messages alive while the records taken from them are read below.
  std::vector<std::unique_ptr<zvkMessage>> messages;
  // All five answers use the same root element, so the kind of record can only come from the
  // request that was sent.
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
  // The error exports take an untyped pointer and are not told the kind of record, so they have to
  // find the error fields in each of these five.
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
  // An empty Error element is no error, and a missing Cancelled element means not cancelled.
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

TEST(RecordsTest, AppRequestIsSentOnceAndOnlyWhenNotSentOrCancelled) {
  auto fresh = AppRequestAnswered("<RequestObjectId>obj</RequestObjectId><To>7,8</To>");
  zvkAppRequest* record = zvk_Message_AppRequest(fresh.get());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(
      TextOf([&](char* b, size_t s) { return zvk_AppRequest_GetRequestObjectId(record, b, s); }),
      "obj");
  EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_AppRequest_GetTo(record, b, s); }), "7,8");
  EXPECT_FALSE(zvk_AppRequest_HasBeenSent(record));

  // The answer must be ready before the send below, which starts a request at once.
  HostedLibrary::Get().Answer(
      "<AppRequestResponse><HasBeenSent>true</HasBeenSent></AppRequestResponse>");
  const zvkRequestId sent = zvk_AppRequest_Send(record);
  EXPECT_NE(sent, 0u);
  // The record counts as sent as soon as the call returns, before the answer is popped; that is
  // what stops a second send.
  EXPECT_TRUE(zvk_AppRequest_HasBeenSent(record));
  auto answer = NextMessage();
  ASSERT_NE(answer, nullptr);
  // The answer is a message with a record of its own, tied to the send by the request id. Its sent
  // flag comes from the answer's text and not from the first record.
  EXPECT_EQ(answer->requestId, sent);
  EXPECT_EQ(zvk_Message_GetType(answer.get()), 5);
  EXPECT_TRUE(zvk_AppRequest_HasBeenSent(zvk_Message_AppRequest(answer.get())));
  // Only the recipients go to the host; the document carries neither the app id nor the request's
  // object id.
  EXPECT_EQ(
      HostedLibrary::Get().Requests(),
      std::vector<std::string>{"<AppRequestSendRequest><To>7,8</To></AppRequestSendRequest>"});
  EXPECT_EQ(zvk_AppRequest_Send(record), 0u) << "a second send";

  // Either flag in the host's answer is enough to block the send.
  for (const char* fields : {"<HasBeenSent>true</HasBeenSent>", "<Cancelled>true</Cancelled>"}) {
    auto message = AppRequestAnswered(fields);
    // Starts a new list, so the request that fetched the record is gone and an empty list proves
    // that the refused send reached no host.
    HostedLibrary::Get().Answer("<Ok></Ok>");
    EXPECT_EQ(zvk_AppRequest_Send(zvk_Message_AppRequest(message.get())), 0u) << fields;
    EXPECT_TRUE(HostedLibrary::Get().Requests().empty()) << fields;
  }
  // As in ReadBool, only the exact word "true" counts, so these records are still unsent.
  for (const char* text : {"True", "1", ""}) {
    auto message = AppRequestAnswered(std::string("<HasBeenSent>") + text + "</HasBeenSent>");
    EXPECT_FALSE(zvk_AppRequest_HasBeenSent(zvk_Message_AppRequest(message.get()))) << text;
  }
  EXPECT_EQ(zvk_AppRequest_Send(nullptr), 0u);
}

TEST(RecordsTest, FeedSharePostId) {
  auto message = Answered("<R><PostId>-1</PostId></R>", [] {
    return zvk_FeedShare(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
  // The id is an unsigned 64-bit number, so "-1" wraps to 2^64 - 1. A null record gives 0, the
  // same as an id of 0.
  EXPECT_EQ(zvk_FeedShare_GetPostID(zvk_Message_FeedShare(message.get())), 18446744073709551615u);
  EXPECT_EQ(zvk_FeedShare_GetPostID(nullptr), 0u);
}

struct EmberCase {
  const char* what;
  std::string accounts;  // the text inside "<Accounts>"
  // One entry for each account, in the answer's order: type, id and access token.
  std::vector<std::tuple<zvkEmberAccountType, std::string, std::string>> expected;
};

TEST(RecordsTest, EmberAccountsWithAndWithoutWhiteSpace) {
  const std::string lantern =
      "<Account><AccountType>LANTERN</AccountType><Id>7</Id><AccessToken>a</AccessToken></Account>";
  const std::string kelvane =
      "<Account><AccountType>ZORVEK_KELVANE</AccountType><Id>8</Id><AccessToken>b</AccessToken></"
      "Account>";
  // White space before, between or after the accounts must neither end the list nor cost an
  // account. An unknown type does not drop its account either: it is kept with type 0, and its
  // missing token reads as "".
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
    // Stops the test on a wrong count, since the loop below reads the accounts by index up to the
    // expected number.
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
    // The first index past the end; for the empty list that is 0. The accessors return 0 there and
    // leave the buffer as it is, without even a terminator, so a caller must not read its buffer
    // after a result of 0.
    const size_t past = c.expected.size();
    char untouched[4] = "???";
    EXPECT_EQ(zvk_EmberAccessToken_GetAccountType(token, past), 0);
    EXPECT_EQ(zvk_EmberAccessToken_GetAccountID(token, past, untouched, 4), 0u);
    EXPECT_EQ(zvk_EmberAccessToken_GetAccountAccessTokenString(token, past, untouched, 4), 0u);
    EXPECT_STREQ(untouched, "???");
  }
}

// The search does not look at nesting. With the accounts ahead of the outer token, the first
// account's token is returned, so the order of elements in the host's answer matters.
TEST(RecordsTest, EmberTokenIsTheFirstAccessTokenAnywhere) {
  auto message = Answered(
      "<R><Accounts><Account><Id>1</Id><AccessToken>inner</AccessToken></Account></Accounts>"
      "<AccessToken>outer</AccessToken></R>",
      [] { return zvk_FetchEmberAccessToken(); });
  const zvkEmberAccessToken* token = zvk_Message_EmberAccessToken(message.get());
  EXPECT_EQ(
      TextOf([&](char* b, size_t s) { return zvk_EmberAccessToken_GetTokenString(token, b, s); }),
      "inner");
  // A null record counts as one without accounts, so a loop over the accounts does not run.
  EXPECT_EQ(zvk_EmberAccessToken_GetNumberOfAccounts(nullptr), 0u);
}

}  // namespace
}  // namespace ZVK::Platform
