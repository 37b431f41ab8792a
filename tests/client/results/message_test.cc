// The message factory: which answers become which messages.
#include "client/results/message.h"

#include <gtest/gtest.h>

#include "client/base/zvk_platform_exception.h"
#include "client/results/access_token.h"
#include "client/results/app_request.h"
#include "client/results/ember_access_token.h"
#include "client/results/feed_share.h"
#include "client/results/purchase.h"

namespace ZVK::Platform {
namespace {

// Drives the two factories, one for answers and one for failures, over the message types. A type
// with a record gives a message that carries the type, the request id and a parsed record; other
// types give null. The record is reached through one getter per kind, and a getter of the wrong
// kind throws instead of returning another kind's data.
TEST(MessageFactoryTest, TypesWithoutARecordGiveNoMessage) {
  for (int type : {0, 4, 7, -1}) {
    EXPECT_EQ(CreateResultMessage(type, "<A>1</A>", 9), nullptr) << type;
    EXPECT_EQ(CreateFailureMessage(type, "failed", 9), nullptr) << type;
  }
  // An empty answer to a known type still gives a message with a record, so null only marks a type
  // without one.
  auto purchase = CreateResultMessage(3, "", 11);
  ASSERT_NE(purchase, nullptr);
  EXPECT_EQ(purchase->type, 3);
  EXPECT_EQ(purchase->requestId, 11u);
  EXPECT_NE(purchase->GetPurchaseData(), nullptr);
}

TEST(MessageFactoryTest, EveryKindOwnsItsOwnRecordOnly) {
  const int types[] = {1, 2, 3, 5, 6};
  for (int type : types) {
    auto message = CreateResultMessage(type, "<R><Error>e</Error></R>", 1);
    ASSERT_NE(message, nullptr) << type;
    EXPECT_EQ(message->type, type);
    // Asks through a pointer to member so that one lambda covers the five getters. A getter that
    // throws counts as not owning the record, just like one that returns null.
    auto has = [&](auto get) {
      try {
        return (message.get()->*get)() != nullptr;
      } catch (const ZVKPlatformException&) {
        return false;
      }
    };
    const bool owned[] = {has(&zvkMessage::GetAccessTokenData), has(&zvkMessage::GetFeedShareData),
                          has(&zvkMessage::GetPurchaseData), has(&zvkMessage::GetAppRequestData),
                          has(&zvkMessage::GetEmberAccessTokenData)};
    // Position k in owned and in types must mean the same kind. For type 5, for example, only
    // owned[3], the app request getter, may be true.
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(owned[k], types[k] == type) << type << " asked as " << types[k];
  }
}

TEST(MessageFactoryTest, TheRecordIsReadFromTheAnswer) {
  auto share = CreateResultMessage(2, "<R><PostId>5</PostId></R>", 3);
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(share->GetFeedShareData()->postId, 5u);
  auto login = CreateResultMessage(1, "<R><AccessToken>t</AccessToken></R>", 4);
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->GetAccessTokenData()->tokenString, "t");
}

TEST(MessageFactoryTest, AFailureMessageCarriesTheFailureAsItsError) {
  for (int type : {1, 2, 3, 5, 6}) {
    auto message = CreateFailureMessage(type, "pipe broke", 12);
    ASSERT_NE(message, nullptr) << type;
    EXPECT_EQ(message->type, type);
    EXPECT_EQ(message->requestId, 12u);
  }
  auto purchase = CreateFailureMessage(3, "pipe broke", 12);
  EXPECT_EQ(purchase->GetPurchaseData()->error, "pipe broke");
  EXPECT_EQ(purchase->GetPurchaseData()->paymentId, "");
}

TEST(MessageFactoryTest, AskingForAnotherKindRaisesWithTheRealTypesName) {
  auto purchase = CreateResultMessage(3, "", 1);
  try {
    // The call must throw; without the FAIL after it, a getter that returned normally would let
    // the test pass.
    purchase->GetAccessTokenData();
    FAIL() << "no exception";
  } catch (const ZVKPlatformException& e) {
    EXPECT_STREQ(e.what(), "message is of type zvk_Purchase");
  }
}

}  // namespace
}  // namespace ZVK::Platform
