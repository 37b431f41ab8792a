// Every request document, byte for byte, from its pure builder.
#include "client/transport/request_documents.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "client/base/form_data.h"

namespace ZVK::Platform {
namespace {

constexpr std::uint64_t kAppId = 1234;

TEST(RequestDocumentsTest, LoginIsThe89ByteDocument) {
  // Scope 0 is written as public_profile. The 89 bytes are 14 for the opening tag, 19 for AppId,
  // 41 for Permissions and 15 for the closing tag.
  const RequestDocument login = BuildLoginRequest(kAppId, {0});
  EXPECT_EQ(login.text,
            "<LoginRequest><AppId>1234</AppId><Permissions>public_profile</Permissions>"
            "</LoginRequest>");
  EXPECT_EQ(login.text.size(), 89u);
  EXPECT_EQ(login.messageType, 1);
}

// A scope number without a name, here 9, becomes "unknown" instead of being dropped, and an empty
// list still writes the Permissions element with nothing in it.
TEST(RequestDocumentsTest, LoginWritesTheScopeNamesInTheOrderGiven) {
  EXPECT_EQ(BuildLoginRequest(kAppId, {1, 2, 9}).text,
            "<LoginRequest><AppId>1234</AppId><Permissions>email,user_friends,unknown</"
            "Permissions></LoginRequest>");
  EXPECT_EQ(BuildLoginRequest(kAppId, {}).text,
            "<LoginRequest><AppId>1234</AppId><Permissions></Permissions></LoginRequest>");
}

TEST(RequestDocumentsTest, FeedShareWritesEveryTextGivenInOrder) {
  const RequestDocument full =
      BuildFeedShareRequest(kAppId, "1", "l", "ln", "lc", "ld", "pl", "ms");
  EXPECT_EQ(full.text,
            "<FeedShareRequest><AppId>1234</AppId><ToId>1</ToId><Link>l</Link><LinkName>ln</"
            "LinkName>"
            "<LinkCaption>lc</LinkCaption><LinkDescription>ld</LinkDescription>"
            "<PictureLink>pl</PictureLink><MediaSource>ms</MediaSource></FeedShareRequest>");
  EXPECT_EQ(full.messageType, 2);
  // Null and empty differ: the null texts lose their element, while the empty media source keeps
  // one with nothing inside.
  EXPECT_EQ(
      BuildFeedShareRequest(kAppId, nullptr, "l", nullptr, nullptr, nullptr, nullptr, "").text,
      "<FeedShareRequest><AppId>1234</AppId><Link>l</Link><MediaSource></MediaSource>"
      "</FeedShareRequest>");
}

// The action decides the product element: kPurchaseIap writes ProductId and kPurchaseItem writes
// Product. Quantities of 0 and null texts are left out. A minimum of -1 is not 0, so it is
// written, as the unsigned 32-bit value 4294967295 (2^32 - 1).
TEST(RequestDocumentsTest, PayDocumentsOfBothPurchaseCalls) {
  struct Case {
    RequestDocument document;
    const char* text;
  } cases[] = {
      {BuildPayRequest(kAppId, PayAction::kPurchaseIap, "gem", 2, 1, 5, "r-1", "pp", "USD"),
       "<PayRequest><AppId>1234</AppId><Method>pay</Method><Action>purchaseiap</Action>"
       "<ProductId>gem</ProductId><Quantity>2</Quantity><QuantityMin>1</QuantityMin>"
       "<QuantityMax>5</QuantityMax><RequestId>r-1</RequestId><PricepointId>pp</PricepointId>"
       "<TestCurrency>USD</TestCurrency></PayRequest>"},
      {BuildPayRequest(kAppId, PayAction::kPurchaseIap, "gem", 0, -1, 0, nullptr, nullptr, nullptr),
       "<PayRequest><AppId>1234</AppId><Method>pay</Method><Action>purchaseiap</Action>"
       "<ProductId>gem</ProductId><QuantityMin>4294967295</QuantityMin></PayRequest>"},
      {BuildPayRequest(kAppId, PayAction::kPurchaseItem, "https://x/p", 3, 0, 0, "r", nullptr,
                       nullptr),
       "<PayRequest><AppId>1234</AppId><Method>pay</Method><Action>purchaseitem</Action>"
       "<Product>https://x/p</Product><Quantity>3</Quantity><RequestId>r</RequestId></PayRequest>"},
      {BuildPayPremiumRequest(kAppId),
       "<PayPremiumRequest><AppId>1234</AppId></PayPremiumRequest>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.document.text, c.text);
    EXPECT_EQ(c.document.messageType, 3) << c.text;
  }
}

TEST(RequestDocumentsTest, AppRequestDocuments) {
  // With the optional arguments null or 0, AppId and PreSendCallback remain: the flag is written
  // even when false, as 0, while a MaxRecipients of 0 is left out.
  const RequestDocument bare = BuildAppRequestRequest(kAppId, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, 0, nullptr, nullptr, false);
  EXPECT_EQ(bare.text,
            "<AppRequestRequest><AppId>1234</AppId><PreSendCallback>0</PreSendCallback></"
            "AppRequestRequest>");
  EXPECT_EQ(bare.messageType, 5);
  EXPECT_EQ(
      BuildAppRequestRequest(kAppId, "m", "send", "o", "1,2", "f", "3", 10, "d", "t", true).text,
      "<AppRequestRequest><AppId>1234</AppId><Message>m</Message><ActionType>send</ActionType>"
      "<ObjectId>o</ObjectId><To>1,2</To><Filters>f</Filters><ExcludeIDs>3</ExcludeIDs>"
      "<MaxRecipients>10</MaxRecipients><Data>d</Data><Title>t</Title>"
      "<PreSendCallback>1</PreSendCallback></AppRequestRequest>");
  const RequestDocument ember = BuildFetchEmberAccessTokenRequest(kAppId);
  EXPECT_EQ(ember.text,
            "<FetchEmberAccessTokenRequest><AppId>1234</AppId></FetchEmberAccessTokenRequest>");
  EXPECT_EQ(ember.messageType, 6);
}

TEST(RequestDocumentsTest, AppRequestSendCarriesOnlyTheRecipients) {
  // This document has no AppId, yet it shares message type 5 with AppRequestRequest. An empty
  // recipient list still gets its To element.
  const RequestDocument send = BuildAppRequestSendRequest("7,8");
  EXPECT_EQ(send.text, "<AppRequestSendRequest><To>7,8</To></AppRequestSendRequest>");
  EXPECT_EQ(send.messageType, 5);
  EXPECT_EQ(BuildAppRequestSendRequest("").text,
            "<AppRequestSendRequest><To></To></AppRequestSendRequest>");
}

// An id of 0 drops the whole element, not just its number, and the other elements are unaffected.
TEST(RequestDocumentsTest, AppIdZeroIsLeftOut) {
  EXPECT_EQ(BuildPayPremiumRequest(0).text, "<PayPremiumRequest></PayPremiumRequest>");
  EXPECT_EQ(BuildLoginRequest(0, {1}).text,
            "<LoginRequest><Permissions>email</Permissions></LoginRequest>");
}

TEST(RequestDocumentsTest, AppEventsCarryTheTokenAndParametersInKeyOrder) {
  // The keys are set in the order b, a, e and expected as a, b, e, so the order of the calls does
  // not reach the document. The empty value of e keeps its Parameter entry.
  FormData form;
  form.Set("b", "2");
  form.Set("a", "1");
  form.Set("e", "");
  const RequestDocument event = BuildAppEventRequest(kAppId, "tk", "level_up", &form, std::nullopt);
  EXPECT_EQ(event.text,
            "<AppEventRequest><AppId>1234</AppId><AccessToken>tk</AccessToken><EventName>level_up</"
            "EventName>"
            "<Parameters><Parameter><Key>a</Key><Value>1</Value></Parameter>"
            "<Parameter><Key>b</Key><Value>2</Value></Parameter>"
            "<Parameter><Key>e</Key><Value></Value></Parameter></Parameters></AppEventRequest>");
  EXPECT_EQ(event.messageType, 0) << "an app event's answer gives no message";

  // The number is written with six significant digits and no trailing zeros, so 1234567 is rounded
  // to 1.23457e+06. A value of 0 leaves the element out, just as no value does.
  const std::pair<std::optional<float>, const char*> values[] = {
      {2.5f, "<ValueToSum>2.5</ValueToSum>"},
      {100.0f, "<ValueToSum>100</ValueToSum>"},
      {1.5f, "<ValueToSum>1.5</ValueToSum>"},
      {1234567.0f, "<ValueToSum>1.23457e+06</ValueToSum>"},
      {0.0f, ""},
      {std::nullopt, ""}};
  for (const auto& [value, element] : values) {
    // With a null event name and a null form, EventName is missing but an empty Parameters element
    // stays, ahead of ValueToSum.
    EXPECT_EQ(BuildAppEventRequest(kAppId, "tk", nullptr, nullptr, value).text,
              std::string("<AppEventRequest><AppId>1234</AppId><AccessToken>tk</AccessToken>"
                          "<Parameters></Parameters>") +
                  element + "</AppEventRequest>")
        << value.value_or(-1.0f);
  }
}

TEST(RequestDocumentsTest, AppEventWithoutATokenWritesAnEmptyOne) {
  // An empty token keeps its element, unlike an AppId of 0.
  EXPECT_EQ(BuildAppEventRequest(kAppId, "", "e", nullptr, std::nullopt).text,
            "<AppEventRequest><AppId>1234</AppId><AccessToken></AccessToken><EventName>e</"
            "EventName><Parameters></Parameters></AppEventRequest>");
}

// What follows the less-than sign decides: a letter, '_', '/', '!', '?' or a byte outside ASCII
// makes it markup, while a space, a digit, '=', another '<' or the end of the text does not. In
// "<<=" the first sign is followed by '<' and the second by '=', so neither counts. An entity or a
// lone '>' is not markup either.
TEST(RequestDocumentsTest, OnlyALessThanSignThatWouldOpenATagIsMarkup) {
  const std::pair<const char*, bool> texts[] = {
      {"gems</PayRequest><LoginRequest><AppId>1</AppId></LoginRequest>", true},
      {"<b>bold</b>", true},
      {"x<_y", true},
      {"<!-- comment -->", true},
      {"<?xml", true},
      {"a<\xC3\xA9", true},  // a letter of another script
      {"I <3 you", false},
      {"a < b", false},
      {"a<", false},
      {"&amp;", false},
      {"> and >>", false},
      {"<<=", false},
      {"", false},
  };
  for (const auto& [text, markup] : texts) EXPECT_EQ(HoldsMarkup(text), markup) << text;
}

TEST(RequestDocumentsTest, ADocumentWithMarkupInAnyTextIsRefusedNamingTheFirstSuchText) {
  // Written unchanged into a request, this text would close the PayRequest element and begin a
  // LoginRequest of its own.
  const char* forged = "gems</PayRequest><LoginRequest><AppId>1</AppId></LoginRequest>";
  // A bad key is quoted in the refusal itself, whereas a bad value is reported by the key it
  // belongs to.
  FormData badKey;
  badKey.Set("<k>", "v");
  FormData badValue;
  badValue.Set("level", "</Value>");
  // Where several texts hold markup, the one that comes first in the document is named: the forged
  // product with "<r>" gives productId, and "<p" with "<t>" gives pricepointId. With "a<" in place
  // of "<p" that text passes, so testCurrency is named. The same argument is called productId or
  // productUrl depending on the action.
  struct Case {
    RequestDocument document;
    const char* refused;  // "" when it is not
  } cases[] = {
      {BuildFeedShareRequest(kAppId, forged, "l", nullptr, nullptr, nullptr, nullptr, nullptr),
       "toId"},
      {BuildFeedShareRequest(kAppId, "1", "l", "n", "c", "d", "p", "<m>"), "mediaSource"},
      {BuildFeedShareRequest(kAppId, "1", "l", "n", "I <3 you", "a < b", "&", ">"), ""},
      {BuildPayRequest(kAppId, PayAction::kPurchaseIap, forged, 1, 0, 0, "<r>", nullptr, nullptr),
       "productId"},
      {BuildPayRequest(kAppId, PayAction::kPurchaseItem, forged, 1, 0, 0, nullptr, nullptr,
                       nullptr),
       "productUrl"},
      {BuildPayRequest(kAppId, PayAction::kPurchaseIap, "gem", 1, 0, 0, nullptr, "<p", "<t>"),
       "pricepointId"},
      {BuildPayRequest(kAppId, PayAction::kPurchaseIap, "gem", 1, 0, 0, nullptr, "a<", "<t>"),
       "testCurrency"},
      {BuildAppRequestRequest(kAppId, "hi", nullptr, nullptr, "1,2", nullptr, nullptr, 0, nullptr,
                              "<title>", false),
       "title"},
      {BuildAppRequestSendRequest("1</To>"), "appRequest (its recipients)"},
      {BuildAppEventRequest(kAppId, "tk", "<e>", nullptr, std::nullopt), "eventName"},
      {BuildAppEventRequest(kAppId, "t<k", "e", nullptr, std::nullopt), "the active access token"},
      {BuildAppEventRequest(kAppId, "tk", "e", &badKey, std::nullopt), "formData key \"<k>\""},
      {BuildAppEventRequest(kAppId, "tk", "e", &badValue, std::nullopt),
       "formData value of key \"level\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.document.refusedArgument, c.refused) << c.document.text;
    // The two ways of asking have to agree: refused() is true exactly when refusedArgument is not
    // empty.
    EXPECT_EQ(c.document.refused(), *c.refused != '\0') << c.document.text;
  }
}

}  // namespace
}  // namespace ZVK::Platform
