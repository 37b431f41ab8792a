// The message exports on messages made by the factory, one table over the
// five record exports and the five kinds: the message's own record comes
// back as its handle, every other export gives null with the wrong kind's
// log line, and null handles give nothing. Which record each kind owns is
// tested at the factory (tests/client/results/message_test.cc).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "client/results/message.h"
#include "client/zvk_platform.h"
#include "tests/client/log_capture.h"

namespace ZVK::Platform {
namespace {

using Testing::LogCapture;

struct RecordExport {
  const char* name;
  std::int32_t type;  // of the messages that carry its record
  const void* (*get)(const zvkMessage*);
  const void* (*record)(zvkMessage&);  // the message's own record
};

const RecordExport kRecordExports[] = {
    {"zvk_Message_AccessToken", 1,
     [](const zvkMessage* m) -> const void* { return zvk_Message_AccessToken(m); },
     [](zvkMessage& m) -> const void* { return m.GetAccessTokenData(); }},
    {"zvk_Message_FeedShare", 2,
     [](const zvkMessage* m) -> const void* { return zvk_Message_FeedShare(m); },
     [](zvkMessage& m) -> const void* { return m.GetFeedShareData(); }},
    {"zvk_Message_Purchase", 3,
     [](const zvkMessage* m) -> const void* { return zvk_Message_Purchase(m); },
     [](zvkMessage& m) -> const void* { return m.GetPurchaseData(); }},
    {"zvk_Message_AppRequest", 5,
     [](const zvkMessage* m) -> const void* { return zvk_Message_AppRequest(m); },
     [](zvkMessage& m) -> const void* { return m.GetAppRequestData(); }},
    {"zvk_Message_EmberAccessToken", 6,
     [](const zvkMessage* m) -> const void* { return zvk_Message_EmberAccessToken(m); },
     [](zvkMessage& m) -> const void* { return m.GetEmberAccessTokenData(); }},
};

TEST(MessageExportsTest, OwnRecordComesBackAsItsHandleAndEveryOtherLogsTheRealType) {
  for (const RecordExport& kind : kRecordExports) {
    // No token in the answer, so no context is needed even for type 1.
    auto message = CreateResultMessage(kind.type, "<R></R>", 40 + kind.type);
    ASSERT_NE(message, nullptr) << kind.type;
    EXPECT_EQ(zvk_Message_GetType(message.get()), kind.type);
    EXPECT_EQ(zvk_Message_GetRequestID(message.get()), 40u + kind.type);
    for (const RecordExport& asked : kRecordExports) {
      SCOPED_TRACE(std::string(asked.name) + " on a message of type " + std::to_string(kind.type));
      LogCapture capture;
      const void* handle = asked.get(message.get());
      if (asked.type == kind.type) {
        EXPECT_EQ(handle, asked.record(*message)) << "the handle is the message's record";
        EXPECT_EQ(asked.get(message.get()), handle) << "the same pointer every time";
        EXPECT_TRUE(capture.lines().empty());
      } else {
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>{std::string("[ZVK_Message] ") + asked.name +
                                           ": caught an ZVKPlatformException: message is of type " +
                                           zvkMessageType_ToString(kind.type)});
      }
    }
    zvk_FreeMessage(message.release());  // the message and its record, whatever the kind
  }
}

// A message whose accessor fails in a way the factory's messages never do.
struct FailingMessage : zvkMessage {
  explicit FailingMessage(bool standard) : zvkMessage(3, 1), standard(standard) {}
  Purchase* GetPurchaseData() override {
    if (standard) throw std::runtime_error("no purchase here");
    throw 7;
  }
  bool standard;
};

TEST(MessageExportsTest, OtherExceptionsAreLoggedAndGiveNull) {
  const struct {
    bool standard;
    const char* line;
  } cases[] = {
      {true, "[ZVK_Message] zvk_Message_Purchase: caught an std::exception: no purchase here"},
      {false, "[ZVK_Message] zvk_Message_Purchase: caught an unknown exception"},
  };
  for (const auto& c : cases) {
    LogCapture capture;
    FailingMessage message(c.standard);
    EXPECT_EQ(zvk_Message_Purchase(&message), nullptr) << c.line;
    EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line});
  }
}

TEST(MessageExportsTest, NullHandlesGiveNothingAndOnlyTheTypeLogs) {
  LogCapture capture;
  for (const RecordExport& asked : kRecordExports) EXPECT_EQ(asked.get(nullptr), nullptr);
  EXPECT_EQ(zvk_Message_GetRequestID(nullptr), 0u);
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(zvk_Message_GetType(nullptr), 0);
  EXPECT_EQ(zvk_Message_GetType(nullptr), 0);
  const std::string line =
      "[ZVK_Message] zvk_Message_GetType: got a null handle, returning a zero value";
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{line, line})) << "one line per call";
}

}  // namespace
}  // namespace ZVK::Platform
