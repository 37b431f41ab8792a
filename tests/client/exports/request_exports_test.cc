// Every request export end to end: the host receives exactly the document
// its builder writes (request_documents_test.cc holds the bytes), with the
// context's app id and active token.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "client/context/context.h"
#include "client/exports/record_handles.h"
#include "client/requests/message_queue.h"
#include "client/transport/request_documents.h"
#include "client/zvk_platform.h"
#include "tests/client/exports/answered_requests.h"
#include "tests/client/hosted_library.h"

namespace ZVK::Platform {
namespace {

using Testing::DocumentOf;
using Testing::HostedLibrary;
using Testing::NextMessage;
using Testing::WaitForQueued;

// Calls the request exports in this process, against a host on a real pipe, and compares the text
// the host read with what the matching builder returns for the same arguments. Get() runs here
// during static initialisation because GoogleTest sets up just the environments registered before
// the run starts; a first use inside a test would leave the library unconnected. The tests share
// one library, one message queue and one answerer, so a test that depends on a token, an answer or
// an empty queue arranges that itself before it sends.
[[maybe_unused]] HostedLibrary& g_library = HostedLibrary::Get();

constexpr std::uint64_t kAppId = 1234;  // the hosted library's

TEST(RequestExportsTest, LoginsSendTheirBuildersDocuments) {
  // The plain login has to match a login with the single scope 0.
  EXPECT_EQ(DocumentOf([] { return zvk_Login(); }), BuildLoginRequest(kAppId, {0}).text);
  const zvkLoginScope scopes[] = {1, 2, 9};
  EXPECT_EQ(DocumentOf([&] { return zvk_Login_WithScopes(3, scopes); }),
            BuildLoginRequest(kAppId, {1, 2, 9}).text);
  // A count of 0 with a null array gives an empty scope list, which is a different builder input
  // from the plain login's {0}.
  EXPECT_EQ(DocumentOf([] { return zvk_Login_WithScopes(0, nullptr); }),
            BuildLoginRequest(kAppId, {}).text);
}

TEST(RequestExportsTest, FeedShareSendsItsBuildersDocument) {
  // The seven texts all differ, so two parameters swapped on the way to the builder would change
  // the document.
  EXPECT_EQ(DocumentOf([] { return zvk_FeedShare("1", "l", "ln", "lc", "ld", "pl", "ms"); }),
            BuildFeedShareRequest(kAppId, "1", "l", "ln", "lc", "ld", "pl", "ms").text);
  // Null and empty texts are mixed here, so the export has to hand each on as the builder would
  // receive it directly.
  EXPECT_EQ(
      DocumentOf(
          [] { return zvk_FeedShare(nullptr, "l", nullptr, nullptr, nullptr, nullptr, ""); }),
      BuildFeedShareRequest(kAppId, nullptr, "l", nullptr, nullptr, nullptr, nullptr, "").text);
}

TEST(RequestExportsTest, PaymentsSendTheirBuildersDocuments) {
  EXPECT_EQ(
      DocumentOf([] { return zvk_PurchaseIAP("gem", 2, 1, 5, "r-1", "pp", "USD"); }),
      BuildPayRequest(kAppId, PayAction::kPurchaseIap, "gem", 2, 1, 5, "r-1", "pp", "USD").text);
  // 0 and -1 must give the document the builder makes from those same numbers, so the export may
  // not clamp or refuse them.
  EXPECT_EQ(
      DocumentOf([] { return zvk_PurchaseIAP("gem", 0, -1, 0, nullptr, nullptr, nullptr); }),
      BuildPayRequest(kAppId, PayAction::kPurchaseIap, "gem", 0, -1, 0, nullptr, nullptr, nullptr)
          .text);
  // The product URL takes the product's place in the same builder, and the action changes to
  // kPurchaseItem.
  EXPECT_EQ(DocumentOf([] {
              return zvk_PurchaseIAPWithProductURL("https://x/p", 3, 0, 0, "r", nullptr, nullptr);
            }),
            BuildPayRequest(kAppId, PayAction::kPurchaseItem, "https://x/p", 3, 0, 0, "r", nullptr,
                            nullptr)
                .text);
  EXPECT_EQ(DocumentOf([] { return zvk_PayPremium(); }), BuildPayPremiumRequest(kAppId).text);
}

TEST(RequestExportsTest, AppRequestsAndTheEmberFetchSendTheirBuildersDocuments) {
  EXPECT_EQ(DocumentOf([] {
              return zvk_AppRequest(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                    nullptr, nullptr);
            }),
            BuildAppRequestRequest(kAppId, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                   nullptr, nullptr, false)
                .text);
  // The builder's last argument is true here and false for zvk_AppRequest above; it is what tells
  // the two exports apart.
  EXPECT_EQ(
      DocumentOf([] {
        return zvk_AppRequestWithPreSendCallback("m", "send", "o", "1,2", "f", "3", 10, "d", "t");
      }),
      BuildAppRequestRequest(kAppId, "m", "send", "o", "1,2", "f", "3", 10, "d", "t", true).text);
  EXPECT_EQ(DocumentOf([] { return zvk_FetchEmberAccessToken(); }),
            BuildFetchEmberAccessTokenRequest(kAppId).text);
}

TEST(RequestExportsTest, AppRequestSendSendsItsBuildersDocument) {
  // The answer must be set before the call, because the record to be sent is taken from the
  // message this answer produces.
  HostedLibrary::Get().Answer("<AppRequestResponse><To>7,8</To></AppRequestResponse>");
  zvk_AppRequestWithPreSendCallback("m", nullptr, nullptr, "7,8", nullptr, nullptr, 0, nullptr,
                                    nullptr);
  std::unique_ptr<zvkMessage> message = NextMessage();
  ASSERT_NE(message, nullptr);
  zvkAppRequest* record = zvk_Message_AppRequest(message.get());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(DocumentOf([&] { return zvk_AppRequest_Send(record); }),
            BuildAppRequestSendRequest("7,8").text);
}

TEST(RequestExportsTest, AppEventsCarryTheActiveTokenAndParametersAsTheirBuilderWrites) {
  // The login must be answered, and its message taken, before any event goes out: the expected
  // documents below carry its token "tk".
  HostedLibrary::Get().Answer("<LoginResponse><AccessToken>tk</AccessToken></LoginResponse>");
  zvk_Login();
  ASSERT_NE(NextMessage(), nullptr);
  zvkFormData* form = zvk_FormData_CreateNew();
  zvk_FormData_Set(form, "b", 1, "2", 1);
  zvk_FormData_Set(form, "a", 1, "1", 1);
  // A null value of length 0 is part of the form too, and the builder decides how it is written.
  zvk_FormData_Set(form, "e", 1, nullptr, 0);
  EXPECT_EQ(DocumentOf([&] { return zvk_LogAppEvent("level_up", form); }),
            BuildAppEventRequest(kAppId, "tk", "level_up", Unwrap(form), std::nullopt).text);
  // Disposed only now, since both the export and the expected document read the form.
  zvk_FormData_Dispose(form);

  // 1234567 has seven digits, one more than default stream formatting keeps, and 0 is still a
  // value, unlike the std::nullopt of an event without one.
  for (float value : {2.5f, 100.0f, 1.5f, 1234567.0f, 0.0f}) {
    EXPECT_EQ(DocumentOf([&] { return zvk_LogAppEventWithValueToSum(nullptr, nullptr, value); }),
              BuildAppEventRequest(kAppId, "tk", nullptr, nullptr, value).text)
        << value;
  }
  EXPECT_EQ(
      DocumentOf([] { return zvk_ActivateApp(); }),
      BuildAppEventRequest(kAppId, "tk", "zv_mobile_activate_app", nullptr, std::nullopt).text);
}

TEST(RequestExportsTest, AnsweredAppEventPopsAsOneNullEntryBeforeTheNextMessage) {
  while (Context::Get().messageQueue().Size() > 0) zvk_FreeMessage(zvk_PopMessage());
  HostedLibrary::Get().Answer("<Ok></Ok>");
  zvk_LogAppEvent("e", nullptr);
  // Waiting here keeps the entries in order and makes sure the event is answered before the
  // answerer is replaced.
  ASSERT_TRUE(WaitForQueued(1));
  HostedLibrary::Get().Answer("<FeedShareResponse><PostId>5</PostId></FeedShareResponse>");
  zvk_FeedShare(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(WaitForQueued(2));
  // Two entries are queued at this point, so null is the event's own entry and not the sign of an
  // empty queue.
  EXPECT_EQ(zvk_PopMessage(), nullptr) << "the app event's entry";
  std::unique_ptr<zvkMessage> share(zvk_PopMessage());
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(zvk_FeedShare_GetPostID(zvk_Message_FeedShare(share.get())), 5u);
}

}  // namespace
}  // namespace ZVK::Platform
