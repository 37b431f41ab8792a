// Answers the host sent, through the exports: each request kind's answer
// pops as its message carrying the answer's record, and an app request is
// sent. What each accessor reads is tested on records made in the test
// (record_exports_test.cc), what a record reads from an answer at the
// records (tests/client/results).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/zvk_platform.h"
#include "tests/client/exports/answered_requests.h"
#include "tests/client/hosted_library.h"

namespace ZVK::Testing {
namespace {

// Drives requests through the exports against one hosted library that the whole process shares. A
// test first gives the host its answer, then makes the call, then waits for the message to pop, so
// the order matters. The first test sends one answer through five kinds of request. The second
// takes the record out of an app request's answer and sends that record in turn.
[[maybe_unused]] HostedLibrary& g_library = HostedLibrary::Get();

TEST(AnsweredRecordExportsTest, EachKindsAnswerPopsAsItsMessageWithTheAnswersRecord) {
  // The record is returned as const void*, so one loop can pass records of different types to the
  // same zvk_Error accessors.
  const struct {
    const char* what;
    zvkRequestId (*call)();
    zvkMessageType type;
    const void* (*record)(const zvkMessage*);
  } kinds[] = {
      {"login", [] { return zvk_Login(); }, 1,
       [](const zvkMessage* m) -> const void* { return zvk_Message_AccessToken(m); }},
      {"feed share",
       [] { return zvk_FeedShare(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
       2, [](const zvkMessage* m) -> const void* { return zvk_Message_FeedShare(m); }},
      {"purchase", [] { return zvk_PurchaseIAP("gem", 3, 0, 0, nullptr, nullptr, nullptr); }, 3,
       [](const zvkMessage* m) -> const void* { return zvk_Message_Purchase(m); }},
      {"app request",
       [] {
         return zvk_AppRequest(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                               nullptr);
       },
       5, [](const zvkMessage* m) -> const void* { return zvk_Message_AppRequest(m); }},
      {"Ember token", [] { return zvk_FetchEmberAccessToken(); }, 6,
       [](const zvkMessage* m) -> const void* { return zvk_Message_EmberAccessToken(m); }},
  };
  for (const auto& kind : kinds) {
    // The root R belongs to no particular kind, so the type checked below must follow from the
    // request made and not from the answer's root.
    HostedLibrary::Get().Answer("<R><Cancelled>true</Cancelled><Error>boom</Error></R>");
    const zvkRequestId id = kind.call();
    // Stops here on id 0, since NextMessage would otherwise wait out its 10 s.
    ASSERT_NE(id, 0u) << kind.what;
    auto message = NextMessage();
    ASSERT_NE(message, nullptr) << kind.what;
    EXPECT_EQ(zvk_Message_GetType(message.get()), kind.type) << kind.what;
    EXPECT_EQ(zvk_Message_GetRequestID(message.get()), id) << kind.what;
    const void* record = kind.record(message.get());
    ASSERT_NE(record, nullptr) << kind.what;
    EXPECT_TRUE(zvk_Error_IsResponseCancelled(record)) << kind.what;
    // TextOf asks for the length first, here 4, then reads into 5 bytes to leave room for the
    // closing NUL.
    EXPECT_EQ(TextOf([&](char* b, size_t s) { return zvk_Error_GetErrorMessage(record, b, s); }),
              "boom")
        << kind.what;
  }
}

std::unique_ptr<zvkMessage> AppRequestAnswered(const std::string& fields) {
  return Answered("<AppRequestResponse>" + fields + "</AppRequestResponse>", [] {
    return zvk_AppRequestWithPreSendCallback("m", nullptr, nullptr, "7,8", nullptr, nullptr, 0,
                                             nullptr, nullptr);
  });
}

TEST(AnsweredRecordExportsTest, AppRequestIsSentOnceAndOnlyWhenNotSentOrCancelled) {
  auto fresh = AppRequestAnswered("<To>7,8</To>");
  // The record is reached through the message, so fresh has to stay alive as long as record is
  // used.
  zvkAppRequest* record = zvk_Message_AppRequest(fresh.get());
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(zvk_AppRequest_HasBeenSent(record));

  HostedLibrary::Get().Answer(
      "<AppRequestSendResponse><HasBeenSent>true</HasBeenSent></AppRequestSendResponse>");
  const zvkRequestId sent = zvk_AppRequest_Send(record);
  EXPECT_NE(sent, 0u);
  // Checked before the answer is popped: the flag on the record that was sent does not depend on
  // the game reading the answer.
  EXPECT_TRUE(zvk_AppRequest_HasBeenSent(record));
  auto answer = NextMessage();
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->requestId, sent);
  EXPECT_EQ(zvk_Message_GetType(answer.get()), 5);
  EXPECT_TRUE(zvk_AppRequest_HasBeenSent(zvk_Message_AppRequest(answer.get())));
  // The request that produced fresh is absent because Answer starts the host's list anew.
  EXPECT_EQ(
      HostedLibrary::Get().Requests(),
      std::vector<std::string>{"<AppRequestSendRequest><To>7,8</To></AppRequestSendRequest>"});
  EXPECT_EQ(zvk_AppRequest_Send(record), 0u) << "a second send";

  // Either field alone is enough to refuse the send.
  for (const char* fields : {"<HasBeenSent>true</HasBeenSent>", "<Cancelled>true</Cancelled>"}) {
    auto message = AppRequestAnswered(fields);
    // Empties the host's list of the request just made, so that an empty list below proves the
    // send did not reach the host.
    HostedLibrary::Get().Answer("<Ok></Ok>");
    EXPECT_EQ(zvk_AppRequest_Send(zvk_Message_AppRequest(message.get())), 0u) << fields;
    EXPECT_TRUE(HostedLibrary::Get().Requests().empty()) << fields;
  }
  EXPECT_EQ(zvk_AppRequest_Send(nullptr), 0u);
}

}  // namespace
}  // namespace ZVK::Testing
