// The message exports: each kind gives its own record, the others and null
// handles log their lines and give nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/results/message.h"
#include "client/zvk_platform.h"
#include "tests/client/log_capture.h"

namespace ZVK::Platform {
namespace {

using Testing::LogCapture;

TEST(MessageExportsTest, TypeAndRecordOfAMessageMadeByTheFactory) {
  auto purchase = CreateResultMessage(3, "", 11);
  ASSERT_NE(purchase, nullptr);
  EXPECT_EQ(zvk_Message_GetType(purchase.get()), 3);
  EXPECT_NE(zvk_Message_Purchase(purchase.get()), nullptr);
}

TEST(MessageExportsTest, WrongKindAndNullHandlesLogTheirLines) {
  LogCapture capture;
  auto purchase = CreateResultMessage(3, "", 1);
  auto share = CreateResultMessage(2, "", 2);
  EXPECT_EQ(zvk_Message_AccessToken(purchase.get()), nullptr);
  EXPECT_EQ(zvk_Message_EmberAccessToken(share.get()), nullptr);
  EXPECT_EQ(zvk_Message_AccessToken(nullptr), nullptr);
  EXPECT_EQ(zvk_Message_GetType(nullptr), 0);
  EXPECT_EQ(zvk_Message_GetType(nullptr), 0);
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{
                "[ZVK_Message] zvk_Message_AccessToken: caught an ZVKPlatformException: message is "
                "of type zvk_Purchase",
                "[ZVK_Message] zvk_Message_EmberAccessToken: caught an ZVKPlatformException: "
                "message is of type zvk_FeedShare",
                "[ZVK_Message] zvk_Message_GetType: got a null handle, returning a zero value",
                "[ZVK_Message] zvk_Message_GetType: got a null handle, returning a zero value"}));
  EXPECT_EQ(zvk_Message_FeedShare(share.get()), zvk_Message_FeedShare(share.get()));
  EXPECT_NE(zvk_Message_FeedShare(share.get()), nullptr);
}

TEST(MessageExportsTest, EveryKindGivesItsOwnRecordOnly) {
  const int types[] = {1, 2, 3, 5, 6};
  LogCapture capture;
  for (int type : types) {
    // No token in the answer, so no context is needed even for type 1.
    auto message = CreateResultMessage(type, "<R></R>", 1);
    ASSERT_NE(message, nullptr) << type;
    const bool has[] = {zvk_Message_AccessToken(message.get()) != nullptr,
                        zvk_Message_FeedShare(message.get()) != nullptr,
                        zvk_Message_Purchase(message.get()) != nullptr,
                        zvk_Message_AppRequest(message.get()) != nullptr,
                        zvk_Message_EmberAccessToken(message.get()) != nullptr};
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(has[k], types[k] == type) << type << " asked as " << types[k];
    zvk_FreeMessage(message.release());
  }
  EXPECT_EQ(capture.lines().size(), 20u);
}

}  // namespace
}  // namespace ZVK::Platform
