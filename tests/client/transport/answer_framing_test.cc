// How an answer is told apart from what comes before and after it, against
// a real pipe: answers that arrive in pieces, an answer past the ceiling,
// and bytes that no request waited for.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "client/transport/named_pipe_connection.h"
#include "tests/client/log_capture.h"
#include "tools/platform_host/platform_host.h"

namespace ZVK::Platform {
namespace {

constexpr int kWaitMs = 10000;
const std::string kRequest = "<FetchEmberAccessTokenRequest></FetchEmberAccessTokenRequest>";

std::string Outcome(const Result<std::string>& result) {
  return result.value ? "answer:" + *result.value : "failure:" + result.failure;
}

class AnswerFramingTest : public ::testing::Test {
 protected:
  AnswerFramingTest() : host_(Host::UniquePipeName("framing")), connection_(host_.pipeName()) {}

  // Connects and waits until the host has taken the connection.
  void Connect() {
    ASSERT_TRUE(connection_.Connect());
    ASSERT_TRUE(host_.WaitForGame(kWaitMs));
  }

  // Runs one exchange while `serve` plays the host's part for its request.
  template <typename Serve>
  Result<std::string> ExchangeServedBy(Serve&& serve) {
    auto exchange = std::async(std::launch::async, [&] { return connection_.Exchange(kRequest); });
    EXPECT_EQ(host_.ReadRequest(kWaitMs).value_or("<none>"), kRequest);
    serve();
    EXPECT_EQ(exchange.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return exchange.get();
  }

  Host::PlatformHost host_;
  NamedPipeConnection connection_;
};

// An element of `size` bytes: "<Big>", filler, "</Big>".
std::string BigAnswer(size_t size) {
  const std::string open = "<Big>", close = "</Big>";
  return open + std::string(size - open.size() - close.size(), 'x') + close;
}

TEST_F(AnswerFramingTest, AnAnswerWrittenInOneWriteArrivesWholeHoweverItIsCut) {
  Connect();
  for (size_t size : {size_t{256} << 10, size_t{1} << 20, size_t{4} << 20, size_t{10} << 20}) {
    const std::string answer = BigAnswer(size);
    const Result<std::string> result = ExchangeServedBy([&] { host_.Answer(answer); });
    ASSERT_NE(result.value, nullptr) << size << " " << result.failure;
    EXPECT_EQ(result.value->size(), answer.size()) << size;
    EXPECT_EQ(*result.value, answer) << size;
  }
}

TEST_F(AnswerFramingTest, AnAnswerInTwoWritesAMomentApartIsOneAnswer) {
  Connect();
  const Result<std::string> result = ExchangeServedBy([&] {
    host_.Answer("<FetchEmberAccessTokenResponse><AccessToken>t</AccessToken>");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host_.Answer("<Accounts></Accounts></FetchEmberAccessTokenResponse>");
  });
  EXPECT_EQ(Outcome(result),
            "answer:<FetchEmberAccessTokenResponse><AccessToken>t</AccessToken><Accounts></"
            "Accounts></FetchEmberAccessTokenResponse>");
}

TEST_F(AnswerFramingTest, AnAnswerWithoutAnOuterElementEndsWhenThePipeIsEmpty) {
  Connect();
  const Result<std::string> result = ExchangeServedBy([&] { host_.Answer("plain text"); });
  EXPECT_EQ(Outcome(result), "answer:plain text");
}

TEST_F(AnswerFramingTest, AnAnswerPastTheCeilingFailsAndTheNextExchangeConnectsAgain) {
  Connect();
  // The element never closes: the host streams until the library lets go.
  const std::string piece(64 << 10, 'y');
  const Result<std::string> result = ExchangeServedBy([&] {
    host_.Answer("<Endless>");
    for (size_t sent = 0; sent <= NamedPipeConnection::kMaxAnswerBytes + piece.size();
         sent += piece.size()) {
      if (!host_.Answer(piece)) break;
    }
  });
  EXPECT_EQ(Outcome(result), "failure:The answer from the server is too long.");
  EXPECT_EQ(connection_.stream(), nullptr) << "the rest of the stream would answer the next";
  host_.DisconnectGame();
  auto next = std::async(std::launch::async, [&] { return connection_.Exchange(kRequest); });
  ASSERT_TRUE(host_.WaitForGame(kWaitMs));
  EXPECT_EQ(host_.ReadRequest(kWaitMs).value_or("<none>"), kRequest);
  host_.Answer("<Ok></Ok>");
  EXPECT_EQ(Outcome(next.get()), "answer:<Ok></Ok>");
}

TEST_F(AnswerFramingTest, BytesThatNoRequestWaitedForAreDroppedAndLogged) {
  Testing::LogCapture log;
  Connect();
  // Bytes before the first request, then a second answer to one request.
  host_.Answer("<Unasked></Unasked>");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Outcome(ExchangeServedBy([&] { host_.Answer("<First></First>"); })),
            "answer:<First></First>");
  host_.Answer("<Again></Again>");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Outcome(ExchangeServedBy([&] { host_.Answer("<Second></Second>"); })),
            "answer:<Second></Second>");
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"[named_pipe_connection] Dropped 19 bytes that the server "
                                      "sent while no request was waiting for them.",
                                      "[named_pipe_connection] Dropped 15 bytes that the server "
                                      "sent while no request was waiting for them."}));
}

}  // namespace
}  // namespace ZVK::Platform
