// The client library in the test's own process, initialised once against a
// real pipe served by our host: logins end to end through the exports, the
// active token, many game threads at once, and popping the context's queue.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/context/context.h"
#include "client/exports/record_handles.h"
#include "client/requests/message_queue.h"
#include "client/results/access_token.h"
#include "client/results/message.h"
#include "client/zvk_platform.h"
#include "tests/client/hosted_library.h"

namespace ZVK::Platform {
namespace {

using Testing::HostedLibrary;

// Registers the environment before the tests run.
[[maybe_unused]] HostedLibrary& g_library = HostedLibrary::Get();

// The token goes into the document as it stands, with no escaping, and `extra` lands just before
// the closing tag, so a test can add elements such as `<Cancelled>`. With an empty token the
// result is the bare frame of 175 characters, which the read-size test subtracts to reach an exact
// total.
std::string LoginAnswer(const std::string& token, const std::string& extra = "") {
  return "<LoginResponse><UserId>77</UserId><AccessToken>" + token +
         "</AccessToken><ExpirationTimestamp>1700000000</ExpirationTimestamp>"
         "<Permissions>email,user_friends</Permissions>" +
         extra + "</LoginResponse>";
}

// Polls zvk_PopMessage until it gives a message or the time runs out, and hands over ownership of
// what it popped. Null means a timeout, so callers assert on the result before they use it. A null
// entry in the queue would look like an empty queue here and the polling would go on.
std::unique_ptr<zvkMessage> WaitForMessage(int timeoutMs = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (zvkMessage* message = zvk_PopMessage()) return std::unique_ptr<zvkMessage>(message);
    std::this_thread::yield();
  }
  return nullptr;
}

// Asks twice: a null buffer of size 0 gives the length, then the copy goes into a buffer with one
// byte more for the NUL, and the second result trims that byte off. For "tok-1" that is length 5,
// a buffer of 6 and a final string of 5.
std::string TokenOf(const zvkAccessToken* token) {
  std::string text(zvk_AccessToken_GetTokenString(token, nullptr, 0) + 1, '\0');
  text.resize(zvk_AccessToken_GetTokenString(token, text.data(), text.size()));
  return text;
}

TEST(LoginRoundTripTest, LoginTravelsToTheHostAndBackAsAnAccessTokenMessage) {
  // The answer has to be in place before the login, since the host may serve the request as soon
  // as it is written.
  HostedLibrary::Get().SetAnswerer([](const std::string&) { return LoginAnswer("tok-1"); });
  const zvkRequestId id = zvk_Login();
  ASSERT_NE(id, 0u);
  auto message = WaitForMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(zvk_Message_GetType(message.get()), 1);
  EXPECT_EQ(message->requestId, id) << "the message keeps the id the game received";
  const zvkAccessToken* token = zvk_Message_AccessToken(message.get());
  ASSERT_NE(token, nullptr);
  EXPECT_TRUE(zvk_AccessToken_IsValid(token));
  EXPECT_EQ(zvk_AccessToken_GetUserID(token), 77u);
  EXPECT_EQ(TokenOf(token), "tok-1");
  EXPECT_EQ(zvk_AccessToken_GetExpirationTimestamp(token), 1700000000);
  zvkLoginScope scopes[2];
  // The answer's "email,user_friends" is read back as scopes 1 and 2, in the order of the text.
  ASSERT_EQ(zvk_AccessToken_GetPermissions(token, scopes, 2), 2u);
  EXPECT_EQ(scopes[0], 1);
  EXPECT_EQ(scopes[1], 2);
  EXPECT_TRUE(zvk_IsLoggedIn());
  EXPECT_EQ(TokenOf(zvk_AccessToken_GetActiveAccessToken()), "tok-1");
  // The message owns its token and takes it along when it is freed, so the active token has to
  // live elsewhere to stay readable.
  EXPECT_NE(zvk_AccessToken_GetActiveAccessToken(), token) << "the active token is a copy";
  const std::string document =
      "<LoginRequest><AppId>1234</AppId><Permissions>public_profile</Permissions></LoginRequest>";
  EXPECT_EQ(document.size(), 89u);
  EXPECT_EQ(HostedLibrary::Get().Requests(), std::vector<std::string>{document});
}

TEST(LoginRoundTripTest, LoginWithScopesWritesTheirNames) {
  HostedLibrary::Get().SetAnswerer([](const std::string&) { return LoginAnswer("s"); });
  // 9 has no name of its own; it is written as "unknown" rather than dropped, so the list keeps
  // three entries.
  const zvkLoginScope scopes[] = {1, 2, 9};
  zvk_Login_WithScopes(3, scopes);
  ASSERT_NE(WaitForMessage(), nullptr);
  // A count of 0 with a null array is a valid call. It writes an empty Permissions element, unlike
  // zvk_Login, which asks for public_profile.
  zvk_Login_WithScopes(0, nullptr);
  ASSERT_NE(WaitForMessage(), nullptr);
  EXPECT_EQ(HostedLibrary::Get().Requests(),
            (std::vector<std::string>{
                "<LoginRequest><AppId>1234</AppId><Permissions>email,user_friends,unknown</"
                "Permissions></LoginRequest>",
                "<LoginRequest><AppId>1234</AppId><Permissions></Permissions></LoginRequest>"}));
}

// Request ids come from one counter that the delivery of an answer also draws on. If the first
// login gets 10, its delivery takes 11 and the next login gets 12. The wait between the two logins
// matters: without it the second login could draw its id before the delivery does.
TEST(LoginRoundTripTest, NextRequestIdSkipsTheOneTakenByTheDelivery) {
  HostedLibrary::Get().SetAnswerer([](const std::string&) { return LoginAnswer("n"); });
  const zvkRequestId first = zvk_Login();
  ASSERT_NE(WaitForMessage(), nullptr);
  EXPECT_EQ(zvk_Login(), first + 2);
  // Takes the second answer off the queue, which outlives this test and is expected to be empty by
  // later ones.
  ASSERT_NE(WaitForMessage(), nullptr);
}

TEST(LoginRoundTripTest, AnswersAroundTheReadSizeArriveWhole) {
  // The totals are 1024, one byte more, and a size that spans several blocks of 1024. The token is
  // padded to reach them: for 1024 it has 1024 - 175 = 849 characters.
  for (size_t total : {size_t{1024}, size_t{1025}, size_t{3000}}) {
    const size_t frame = LoginAnswer("").size();
    const std::string token(total - frame, 'T');
    // The token is captured by value because the answerer stays installed after this pass of the
    // loop, when the local string is gone.
    HostedLibrary::Get().SetAnswerer([token](const std::string&) { return LoginAnswer(token); });
    zvk_Login();
    auto message = WaitForMessage();
    ASSERT_NE(message, nullptr) << total;
    EXPECT_EQ(LoginAnswer(token).size(), total);
    EXPECT_EQ(TokenOf(zvk_Message_AccessToken(message.get())), token) << total;
  }
}

TEST(LoginRoundTripTest, EarlierActiveTokensStayReadableAfterLaterLogins) {
  HostedLibrary::Get().SetAnswerer([](const std::string&) { return LoginAnswer("first"); });
  zvk_Login();
  ASSERT_NE(WaitForMessage(), nullptr);
  // The pointer is borrowed and is kept across the next login on purpose: a new active token must
  // neither free nor overwrite the earlier one.
  const zvkAccessToken* before = zvk_AccessToken_GetActiveAccessToken();
  HostedLibrary::Get().SetAnswerer(
      [](const std::string&) { return LoginAnswer("second", "<Cancelled>true</Cancelled>"); });
  zvk_Login();
  ASSERT_NE(WaitForMessage(), nullptr);
  const zvkAccessToken* after = zvk_AccessToken_GetActiveAccessToken();
  EXPECT_NE(before, after);
  EXPECT_EQ(TokenOf(after), "second") << "a cancelled answer with a token still becomes active";
  EXPECT_EQ(TokenOf(before), "first") << "the game's earlier pointer still reads";
  EXPECT_TRUE(zvk_IsLoggedIn());
}

TEST(LoginRoundTripTest, AnswerWithoutATokenLeavesTheActiveTokenAndStillGivesAMessage) {
  // A first login makes "keep" the active token, so the last check does not depend on what earlier
  // tests left active.
  HostedLibrary::Get().SetAnswerer([](const std::string&) { return LoginAnswer("keep"); });
  zvk_Login();
  ASSERT_NE(WaitForMessage(), nullptr);
  HostedLibrary::Get().SetAnswerer([](const std::string&) {
    return std::string("<LoginResponse><Error>denied</Error></LoginResponse>");
  });
  zvk_Login();
  auto message = WaitForMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(zvk_Message_GetType(message.get()), 1);
  const zvkAccessToken* token = zvk_Message_AccessToken(message.get());
  ASSERT_NE(token, nullptr);
  EXPECT_FALSE(zvk_AccessToken_IsValid(token));
  EXPECT_EQ(Unwrap(token)->error, "denied");
  EXPECT_EQ(TokenOf(zvk_AccessToken_GetActiveAccessToken()), "keep");
}

TEST(LoginRoundTripTest, ManyGameThreadsLoggingInAtOnceGetEveryAnswerExactlyOnce) {
  // Each login asks for its own list of scopes, and the host answers with
  // that list as the token, so every message shows whose answer it carries.
  HostedLibrary::Get().SetAnswerer([](const std::string& request) {
    // 13 is the length of "<Permissions>", so `open` is the first character of the list itself.
    const size_t open = request.find("<Permissions>") + 13;
    return LoginAnswer(request.substr(open, request.find("</Permissions>") - open));
  });
  constexpr int kThreads = 8;
  constexpr int kPerThread = 25;
  std::mutex mutex;
  std::map<zvkRequestId, std::string> expected;
  std::vector<std::thread> game;
  for (int t = 0; t < kThreads; ++t) {
    game.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Digits of t * kPerThread + i in base 4, as scopes.
        std::vector<zvkLoginScope> scopes;
        // The number runs from 1 to 200 over all threads, and its base 4 digits, lowest first,
        // give each login a different list. Thread 1 at i = 5 has 31, hence scopes 3, 3, 1. The +
        // 1 keeps the first login from having an empty list.
        for (int n = t * kPerThread + i + 1; n > 0; n /= 4) scopes.push_back(n % 4);
        const zvkRequestId id =
            zvk_Login_WithScopes(static_cast<uint32_t>(scopes.size()), scopes.data());
        std::string names;
        for (size_t k = 0; k < scopes.size(); ++k) {
          names += std::string(k ? "," : "") + zvkLoginScope_ToString(scopes[k]);
        }
        // The lock covers the shared map alone. The login stays outside it, so that the threads
        // really call the library at the same time.
        std::lock_guard<std::mutex> lock(mutex);
        expected[id] = names;
      }
    });
  }
  for (auto& thread : game) thread.join();
  std::map<zvkRequestId, std::string> received;
  // Answers may come in any order, so they are matched by request id. A repeated id makes emplace
  // return false, and a lost one ends in a timeout with the count reached so far.
  while (received.size() < expected.size()) {
    auto message = WaitForMessage();
    ASSERT_NE(message, nullptr) << received.size() << " of " << expected.size();
    EXPECT_TRUE(
        received.emplace(message->requestId, TokenOf(zvk_Message_AccessToken(message.get())))
            .second)
        << "answer delivered twice";
  }
  EXPECT_EQ(received, expected);
  EXPECT_EQ(zvk_PopMessage(), nullptr);
}

TEST(PopMessageTest, EntriesOfTheContextsQueuePopInDeliveryOrderAndANullEntryPopsAsNull) {
  MessageQueue& queue = Context::Get().messageQueue();
  // Also a precondition: a message left over from an earlier test would shift the pops below.
  EXPECT_EQ(zvk_PopMessage(), nullptr) << "an empty queue gives null at once";
  queue.Push(CreateResultMessage(2, "", 101));
  queue.Push(nullptr);
  queue.Push(CreateResultMessage(3, "", 102));
  std::unique_ptr<zvkMessage> first(zvk_PopMessage());
  // Popping null takes the null entry out, and the message behind it is still there. A null result
  // alone therefore does not prove that the queue is empty.
  std::unique_ptr<zvkMessage> hole(zvk_PopMessage());
  std::unique_ptr<zvkMessage> second(zvk_PopMessage());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->requestId, 101u);
  EXPECT_EQ(hole, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->requestId, 102u);
  EXPECT_EQ(zvk_PopMessage(), nullptr);
}

TEST(PopMessageTest, ThousandsOfUnpoppedMessagesStayQueued) {
  MessageQueue& queue = Context::Get().messageQueue();
  constexpr zvkRequestId kCount = 5000;
  // All 5000 are pushed before the first pop, so a limit on the queue's length or a dropped entry
  // would show up as a wrong id or an early null.
  for (zvkRequestId i = 1; i <= kCount; ++i) queue.Push(CreateResultMessage(2, "", i));
  for (zvkRequestId i = 1; i <= kCount; ++i) {
    std::unique_ptr<zvkMessage> message(zvk_PopMessage());
    ASSERT_NE(message, nullptr) << i;
    ASSERT_EQ(message->requestId, i);
  }
}

}  // namespace
}  // namespace ZVK::Platform
