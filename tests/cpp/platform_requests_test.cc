// Every kind of request through the C++ layer, against the host: the host
// receives the document the layer's arguments make, and the callable
// receives the answer as its typed value, field by field.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/cpp/hosted_layer.h"
#include "zvk/platform.hpp"

namespace ZVK::Testing {
namespace {

// Drives requests through zvk::Platform and checks both ends of the exchange: the exact document
// the scripted host read, and the typed value that comes back. A table of cases pairs a call with
// its expected document, a scripted answer and a check, and one loop runs them all on a single
// Platform; separate tests cover analytics events and sending an app request from its value. In
// each test the script must be set before the request is made, and answers reach callables only
// while RunCallbacks runs, mostly through RunUntil. The tests share one host and one library, so
// the reference below is bound during static initialisation, which registers the host with
// GoogleTest before the tests start.
[[maybe_unused]] LayerHost& g_host = LayerHost::Get();

using zvk::LoginScope;

// A request of one kind: how the layer makes it, handing its answer to
// `got`, the document the host must read, the host's answer, and what the
// value must hold.
struct Case {
  // Goes into SCOPED_TRACE, so a failure in the shared loop or in a shared check names its case.
  const char* what;
  // Returns the id the library gave the request, which the loop compares with the id inside the
  // delivered answer.
  std::function<zvk::RequestId(zvk::Platform&, std::function<void(zvk::Answer)> got)> make;
  // Compared as a whole string, so the order of the elements and the absence of unset ones are
  // checked too.
  std::string document;
  std::string answer;
  // Runs after the loop has checked the id and the document, so it only looks at the fields of its
  // own kind.
  std::function<void(const zvk::Answer&)> check;
};

// Adapts the one `got` that takes any answer to the callable type of a particular request. Calling
// `got` with a Result converts it to zvk::Answer, which keeps the result's type, so a check's
// std::get fails if the layer delivered another kind.
template <typename Result>
zvk::Callback<Result> Into(std::function<void(zvk::Answer)> got) {
  return [got = std::move(got)](const Result& result) { got(result); };
}

// "bogus" is deliberately no known permission: it has to come back as LoginScope::Unknown in its
// place, not be dropped.
const std::string kLoginAnswer =
    "<LoginResponse><UserId>42</UserId><AccessToken>tk-1</AccessToken>"
    "<ExpirationTimestamp>1700000000</ExpirationTimestamp>"
    "<Permissions>email,user_friends,bogus</Permissions></LoginResponse>";

// Shared by the three login cases: the answer is the same whatever scopes were asked for, so the
// permissions come from the answer and not from the request.
void CheckLogin(const zvk::Answer& answer) {
  const auto& login = std::get<zvk::LoginResult>(answer);
  EXPECT_EQ(login.userId, 42u);
  EXPECT_EQ(login.token, "tk-1");
  EXPECT_TRUE(login.valid());
  EXPECT_EQ(login.expirationTimestamp, 1700000000);
  EXPECT_EQ(login.permissions, (std::vector<LoginScope>{LoginScope::Email, LoginScope::UserFriends,
                                                        LoginScope::Unknown}));
  EXPECT_FALSE(login.cancelled);
  EXPECT_FALSE(login.failed());
}

// A host answers "XRequest" with "XResponse": PayRequest with PayResponse,
// PayPremiumRequest with PayPremiumResponse.
std::string PurchaseAnswer(const std::string& outer) {
  // The same fields serve both response names, so CheckPurchase fits every purchase case. The
  // values differ from one another, so a field read from the wrong element shows up.
  return "<" + outer +
         "><Cancelled>true</Cancelled><Error>declined</Error><PaymentId>p-1</PaymentId>"
         "<Amount>300</Amount><Currency>EUR</Currency><PurchaseTime>1700000001</PurchaseTime>"
         "<ProductId>gem</ProductId><PurchaseToken>pt</PurchaseToken><Quantity>2</Quantity>"
         "<RequestId>r-1</RequestId><Status>failed</Status><SignedRequest>sr</SignedRequest>"
         "<ErrorCode>402</ErrorCode><ErrorMessage>card_declined</ErrorMessage></" +
         outer + ">";
}

// The answer is both cancelled and failed, and neither flag may hide the other. Two pairs are
// easily confused: Error becomes errorMessage while ErrorMessage becomes purchaseErrorMessage, and
// the answer's RequestId "r-1" becomes gameRequestId while requestId stays the library's own
// number.
void CheckPurchase(const zvk::Answer& answer) {
  const auto& p = std::get<zvk::PurchaseResult>(answer);
  EXPECT_TRUE(p.cancelled);
  EXPECT_TRUE(p.failed());
  EXPECT_EQ(p.errorMessage, "declined");
  EXPECT_EQ(p.paymentId, "p-1");
  EXPECT_EQ(p.amount, 300u);
  EXPECT_EQ(p.currency, "EUR");
  EXPECT_EQ(p.purchaseTime, 1700000001);
  EXPECT_EQ(p.productId, "gem");
  EXPECT_EQ(p.purchaseToken, "pt");
  EXPECT_EQ(p.quantity, 2u);
  EXPECT_EQ(p.gameRequestId, "r-1");
  EXPECT_EQ(p.status, "failed");
  EXPECT_EQ(p.signedRequest, "sr");
  EXPECT_EQ(p.purchaseErrorCode, 402);
  EXPECT_EQ(p.purchaseErrorMessage, "card_declined");
}

const std::string kAppRequestAnswer =
    "<AppRequestResponse><RequestObjectId>ro-1</RequestObjectId><To>1,2</To>"
    "<HasBeenSent>false</HasBeenSent></AppRequestResponse>";

// HasBeenSent is false in the answer even for plain AppRequest, so both app request cases can
// share this check.
void CheckAppRequest(const zvk::Answer& answer) {
  const auto& request = std::get<zvk::AppRequestResult>(answer);
  EXPECT_EQ(request.requestObjectId, "ro-1");
  EXPECT_EQ(request.to, "1,2");
  EXPECT_FALSE(request.hasBeenSent());
  EXPECT_FALSE(request.failed());
}

std::vector<Case> AnsweredCases() {
  const std::string head = "<AppId>1234</AppId>";
  return {
      {"Login",
       [](zvk::Platform& p, auto got) { return p.Login(Into<zvk::LoginResult>(got)).id(); },
       "<LoginRequest>" + head + "<Permissions>public_profile</Permissions></LoginRequest>",
       kLoginAnswer, CheckLogin},
      {"Login with scopes",
       [](zvk::Platform& p, auto got) {
         // The scopes are written in the order given, joined by commas. The case above passes none
         // and gets public_profile; the case below passes an empty list and gets an empty
         // Permissions element, so the two must stay distinct.
         return p.Login({LoginScope::Email, LoginScope::UserFriends}, Into<zvk::LoginResult>(got))
             .id();
       },
       "<LoginRequest>" + head + "<Permissions>email,user_friends</Permissions></LoginRequest>",
       kLoginAnswer, CheckLogin},
      {"Login with no scope",
       [](zvk::Platform& p, auto got) { return p.Login({}, Into<zvk::LoginResult>(got)).id(); },
       "<LoginRequest>" + head + "<Permissions></Permissions></LoginRequest>", kLoginAnswer,
       CheckLogin},
      {"FeedShare, every text",
       [](zvk::Platform& p, auto got) {
         // Each text is different, so two swapped parameters would change the document.
         return p
             .FeedShare({"1", "l", "ln", "lc", "ld", "pl", "ms"}, Into<zvk::FeedShareResult>(got))
             .id();
       },
       "<FeedShareRequest>" + head +
           "<ToId>1</ToId><Link>l</Link><LinkName>ln</LinkName><LinkCaption>lc</LinkCaption>"
           "<LinkDescription>ld</LinkDescription><PictureLink>pl</PictureLink>"
           "<MediaSource>ms</MediaSource></FeedShareRequest>",
       "<FeedShareResponse><PostId>5001</PostId></FeedShareResponse>",
       [](const zvk::Answer& a) { EXPECT_EQ(std::get<zvk::FeedShareResult>(a).postId, 5001u); }},
      {"FeedShare, texts left out",
       [](zvk::Platform& p, auto got) {
         // Separates unset from empty: the untouched texts have no element at all, while
         // mediaSource set to "" is still written as an empty MediaSource. The answer has no
         // PostId either, which must read as 0.
         zvk::FeedShareParams post;
         post.link = "l";
         post.mediaSource = "";
         return p.FeedShare(post, Into<zvk::FeedShareResult>(got)).id();
       },
       "<FeedShareRequest>" + head + "<Link>l</Link><MediaSource></MediaSource></FeedShareRequest>",
       "<FeedShareResponse></FeedShareResponse>",
       [](const zvk::Answer& a) { EXPECT_EQ(std::get<zvk::FeedShareResult>(a).postId, 0u); }},
      {"PurchaseIap",
       [](zvk::Platform& p, auto got) {
         // The values are positional: quantity 2, minimum 1, maximum 5, then request id, price
         // point and test currency, as the document below shows.
         return p.PurchaseIap("gem", {2, 1, 5, "r-1", "pp", "USD"}, Into<zvk::PurchaseResult>(got))
             .id();
       },
       "<PayRequest>" + head +
           "<Method>pay</Method><Action>purchaseiap</Action><ProductId>gem</ProductId>"
           "<Quantity>2</Quantity><QuantityMin>1</QuantityMin><QuantityMax>5</QuantityMax>"
           "<RequestId>r-1</RequestId><PricepointId>pp</PricepointId>"
           "<TestCurrency>USD</TestCurrency></PayRequest>",
       PurchaseAnswer("PayResponse"), CheckPurchase},
      {"PurchaseIapWithProductUrl",
       [](zvk::Platform& p, auto got) {
         // A negative quantity is neither refused nor left out: -1 is written as its unsigned
         // 32-bit value, 4294967295. The minimum and maximum stay unset and so have no elements.
         zvk::PurchaseParams params;
         params.quantity = -1;
         return p.PurchaseIapWithProductUrl("https://x/p", params, Into<zvk::PurchaseResult>(got))
             .id();
       },
       "<PayRequest>" + head +
           "<Method>pay</Method><Action>purchaseitem</Action><Product>https://x/p</Product>"
           "<Quantity>4294967295</Quantity></PayRequest>",
       PurchaseAnswer("PayResponse"), CheckPurchase},
      {"PayPremium",
       [](zvk::Platform& p, auto got) { return p.PayPremium(Into<zvk::PurchaseResult>(got)).id(); },
       "<PayPremiumRequest>" + head + "</PayPremiumRequest>", PurchaseAnswer("PayPremiumResponse"),
       CheckPurchase},
      {"AppRequest, no text",
       [](zvk::Platform& p, auto got) {
         // With no parameter set, PreSendCallback is the only element after the app id; its 0 here
         // and 1 in the next case are what tell the two calls apart.
         return p.AppRequest({}, Into<zvk::AppRequestResult>(got)).id();
       },
       "<AppRequestRequest>" + head + "<PreSendCallback>0</PreSendCallback></AppRequestRequest>",
       kAppRequestAnswer, CheckAppRequest},
      {"AppRequestWithPreSendCallback, every argument",
       [](zvk::Platform& p, auto got) {
         // The number 10 stands among the texts and becomes MaxRecipients; the other values land
         // in the elements in the order they are given.
         return p
             .AppRequestWithPreSendCallback({"m", "send", "o", "1,2", "f", "3", 10, "d", "t"},
                                            Into<zvk::AppRequestResult>(got))
             .id();
       },
       "<AppRequestRequest>" + head +
           "<Message>m</Message><ActionType>send</ActionType><ObjectId>o</ObjectId><To>1,2</To>"
           "<Filters>f</Filters><ExcludeIDs>3</ExcludeIDs><MaxRecipients>10</MaxRecipients>"
           "<Data>d</Data><Title>t</Title><PreSendCallback>1</PreSendCallback>"
           "</AppRequestRequest>",
       kAppRequestAnswer, CheckAppRequest},
      {"FetchEmberAccessToken",
       [](zvk::Platform& p, auto got) {
         return p.FetchEmberAccessToken(Into<zvk::EmberTokenResult>(got)).id();
       },
       "<FetchEmberAccessTokenRequest>" + head + "</FetchEmberAccessTokenRequest>",
       "<FetchEmberAccessTokenResponse><AccessToken>et</AccessToken><Accounts><Account>"
       "<AccountType>LANTERN</AccountType><Id>7</Id><AccessToken>a</AccessToken></Account>"
       "<Account><AccountType>ZORVEK_KELVANE</AccountType><Id>8</Id><AccessToken>b</AccessToken>"
       "</Account></Accounts></FetchEmberAccessTokenResponse>",
       [](const zvk::Answer& a) {
         const auto& ember = std::get<zvk::EmberTokenResult>(a);
         EXPECT_EQ(ember.token, "et");
         // Guards the indexing below. ASSERT leaves only this lambda, so the loop over the cases
         // goes on after a failure.
         ASSERT_EQ(ember.accounts.size(), 2u);
         EXPECT_EQ(ember.accounts[0].type, zvk::EmberAccountType::Lantern);
         EXPECT_EQ(ember.accounts[0].id, "7");
         EXPECT_EQ(ember.accounts[0].accessToken, "a");
         EXPECT_EQ(ember.accounts[1].type, zvk::EmberAccountType::ZorvekKelvane);
         EXPECT_EQ(ember.accounts[1].id, "8");
         EXPECT_EQ(ember.accounts[1].accessToken, "b");
       }},
  };
}

// Cases run one at a time, each waiting for its answer before the next script is set, so an answer
// cannot be matched with another case's request.
TEST(PlatformRequestsTest, EveryAnsweredKindSendsItsDocumentAndDeliversItsTypedValue) {
  zvk::Platform platform;
  for (const Case& c : AnsweredCases()) {
    SCOPED_TRACE(c.what);
    LayerHost::Get().AnswerAll(c.answer);
    std::vector<zvk::Answer> got;
    const zvk::RequestId id = c.make(platform, [&](zvk::Answer a) { got.push_back(std::move(a)); });
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(RunUntil(platform, [&] { return !got.empty(); }));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(zvk::BaseOf(got[0]).requestId, id);
    // Expecting exactly one document relies on AnswerAll having started a new list of requests for
    // this case.
    EXPECT_EQ(LayerHost::Get().Requests(), std::vector<std::string>{c.document});
    c.check(got[0]);
  }
  // The logins above made "tk-1" the active token.
  EXPECT_TRUE(zvk::Platform::IsLoggedIn());
  // The token cases ran first and the Ember case last, so this also shows that the Ember token
  // "et" did not replace "tk-1". The value is read back from the library and answers no request,
  // hence its request id of 0.
  const std::optional<zvk::LoginResult> active = zvk::Platform::ActiveAccessToken();
  ASSERT_TRUE(active.has_value());
  EXPECT_EQ(active->token, "tk-1");
  EXPECT_EQ(active->userId, 42u);
  EXPECT_EQ(active->requestId, 0u);
}

// Analytics events have no answer message: each answer is one empty entry
// in the library's queue, which RunCallbacks steps over, so that the answer
// queued behind them still reaches its callable in the same call.
TEST(PlatformRequestsTest, AnalyticsEventsSendTheirDocumentsAndDoNotHoldBackLaterAnswers) {
  zvk::Platform platform;
  // Logging in first makes "tk-1" the active token, which the event documents below carry; the
  // test then does not depend on another having run before it.
  LayerHost::Get().AnswerAll(kLoginAnswer);
  bool loggedIn = false;
  platform.Login([&](const zvk::LoginResult&) { loggedIn = true; });
  ASSERT_TRUE(RunUntil(platform, [&] { return loggedIn; }));

  LayerHost::Get().AnswerAll("<Ok></Ok>");
  const std::string head = "<AppEventRequest><AppId>1234</AppId><AccessToken>tk-1</AccessToken>";
  // The parameters are set as b, a but expected as a, b: the document lists them by key. No value
  // is passed here, so ValueToSum is absent, unlike in the next event with 2.5.
  EXPECT_NE(platform.LogAppEvent("level_up",
                                 zvk::FormData::Builder().Set("b", "2").Set("a", "1").Build()),
            zvk::RequestHandle<void>());
  EXPECT_TRUE(platform.LogAppEvent("gems", zvk::FormData(), 2.5f));
  EXPECT_TRUE(platform.ActivateApp());
  // Waits on the queue instead of using RunUntil, whose RunCallbacks would take the empty entries
  // this test needs to keep. It also makes sure the three events are answered before the script
  // changes below.
  ASSERT_TRUE(WaitForQueued(3));
  EXPECT_EQ(LayerHost::Get().Requests(),
            (std::vector<std::string>{
                head + "<EventName>level_up</EventName><Parameters><Parameter><Key>a</Key>"
                       "<Value>1</Value></Parameter><Parameter><Key>b</Key><Value>2</Value>"
                       "</Parameter></Parameters></AppEventRequest>",
                head + "<EventName>gems</EventName><Parameters></Parameters>"
                       "<ValueToSum>2.5</ValueToSum></AppEventRequest>",
                head + "<EventName>zv_mobile_activate_app</EventName><Parameters></Parameters>"
                       "</AppEventRequest>"}));

  LayerHost::Get().AnswerAll("<FeedShareResponse><PostId>9</PostId></FeedShareResponse>");
  bool shared = false;
  platform.FeedShare({}, [&](const zvk::FeedShareResult&) { shared = true; });
  ASSERT_TRUE(WaitForQueued(4));
  // The count is of callables run, not of entries taken: four entries are waiting, but three are
  // empty, so the result is 1.
  EXPECT_EQ(platform.RunCallbacks(), 1u) << "one call reaches the answer behind three entries";
  EXPECT_TRUE(shared);
}

TEST(PlatformRequestsTest, AnAppRequestIsSentFromItsValueOnce) {
  zvk::Platform platform;
  LayerHost::Get().AnswerAll(kAppRequestAnswer);
  // Holds a copy of the answer, because the request is sent from the value after the callable has
  // returned.
  std::optional<zvk::AppRequestResult> kept;
  platform.AppRequestWithPreSendCallback(
      {}, [&](const zvk::AppRequestResult& answer) { kept = answer; });
  ASSERT_TRUE(RunUntil(platform, [&] { return kept.has_value(); }));
  ASSERT_FALSE(kept->hasBeenSent());

  LayerHost::Get().AnswerAll(
      "<AppRequestSendResponse><RequestObjectId>ro-2</RequestObjectId><To>1,2</To>"
      "<HasBeenSent>true</HasBeenSent></AppRequestSendResponse>");
  std::optional<zvk::AppRequestResult> sent;
  const auto send = kept->Send([&](const zvk::AppRequestResult& answer) { sent = answer; });
  ASSERT_TRUE(send);
  // Already true although no RunCallbacks has delivered the send's answer yet: Send itself marks
  // the value, which is what makes the second Send below refuse.
  EXPECT_TRUE(kept->hasBeenSent());
  auto alive = std::make_shared<int>(0);
  EXPECT_FALSE(kept->Send([alive](const zvk::AppRequestResult&) {}))
      << "a sent request is not sent again";
  // The lambda's copy had raised the count to 2; back at 1, the refused Send has kept no copy of
  // the callable.
  EXPECT_EQ(alive.use_count(), 1) << "nor is its callable kept";
  ASSERT_TRUE(RunUntil(platform, [&] { return sent.has_value(); }));
  EXPECT_EQ(sent->requestId, send.id());
  EXPECT_EQ(sent->requestObjectId, "ro-2");
  EXPECT_TRUE(sent->hasBeenSent());
  // A single document proves that the refused Send reached no host. It carries the recipients from
  // the first answer, "1,2", and not its object id "ro-1".
  EXPECT_EQ(
      LayerHost::Get().Requests(),
      std::vector<std::string>{"<AppRequestSendRequest><To>1,2</To></AppRequestSendRequest>"});
  EXPECT_FALSE(zvk::AppRequestResult().Send()) << "a value that holds no answer sends nothing";
}

}  // namespace
}  // namespace ZVK::Testing
