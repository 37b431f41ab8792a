// The connection heals itself against a real pipe: a host that closes is
// reached again on a fresh connection, a host that stays away makes every
// exchange fail at once, a replaced stream ends the exchange blocked on it,
// and nothing is left open however often that happens.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "client/transport/named_pipe_connection.h"
#include "client/transport/named_pipe_stream.h"
#include "client/transport/transport_options.h"
#include "os/handle_count.h"
#include "os/named_pipe.h"
#include "tools/platform_host/platform_host.h"

namespace ZVK::Platform {
namespace {

constexpr int kWaitMs = 10000;
const std::string kDocument = "<PayPremiumRequest><AppId>1</AppId></PayPremiumRequest>";

std::string Outcome(const Result<std::string>& result) {
  return result.value ? "answer:" + *result.value : "failure:" + result.failure;
}

std::size_t Handles() { return Os::OpenHandleCount().value_or(0); }

TEST(PipeRecoveryTest, AfterTheHostClosesTheNextExchangeConnectsAgainAndNothingStaysOpen) {
  Host::PlatformHost host(Host::UniquePipeName("recovery"));
  std::atomic<bool> stop{false};
  std::atomic<int> closes{0};
  // Every other request is read and left unanswered: the host closes the
  // pipe and takes the next client.
  std::thread serve([&] {
    int requests = 0;
    while (!stop) {
      if (!host.WaitForGame(200)) continue;
      while (!stop) {
        const std::optional<std::string> request = host.ReadRequest(kWaitMs);
        if (!request) break;
        if (requests++ % 2 == 0) break;  // close instead of answering
        host.Answer("<PayResponse>" + std::to_string(requests) + "</PayResponse>");
      }
      host.DisconnectGame();
      ++closes;  // listening again
    }
  });
  NamedPipeConnection connection(host.pipeName());
  std::size_t handlesAfterWarmUp = 0;
  for (int cycle = 0; cycle < 100; ++cycle) {
    EXPECT_EQ(Outcome(connection.Exchange(kDocument)),
              "failure:Failed to read the answer from the server.")
        << cycle;
    // The host closes and listens again at once; the next request connects.
    while (closes.load() < cycle + 1) std::this_thread::yield();
    EXPECT_EQ(Outcome(connection.Exchange(kDocument)),
              "answer:<PayResponse>" + std::to_string(2 * cycle + 2) + "</PayResponse>")
        << cycle;
    if (cycle == 9) handlesAfterWarmUp = Handles();
  }
  const std::size_t handlesAtTheEnd = Handles();
  stop = true;
  host.Stop();  // ends the host's waits
  serve.join();
  RecordProperty("handles_after_10_cycles", std::to_string(handlesAfterWarmUp));
  RecordProperty("handles_after_100_cycles", std::to_string(handlesAtTheEnd));
  ASSERT_NE(handlesAfterWarmUp, 0u) << "the system cannot count handles";
  // A dropped stream left open would add its handles (one descriptor on
  // Linux, three handles on Windows) in each of the last 90 cycles; the
  // host's own waits may hold one or two more at either moment.
  EXPECT_LE(handlesAtTheEnd, handlesAfterWarmUp + 2) << "a dropped stream was left open";
}

TEST(PipeRecoveryTest, AHostThatStaysAwayMakesEveryExchangeFailAtOnce) {
  NamedPipeConnection connection(Host::UniquePipeName("away"));
  // Each exchange tries one connection and fails; none waits or retries in a
  // loop (a hang would end the test at its time limit).
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(Outcome(connection.Exchange(kDocument)),
              "failure:Failed to establish communication with the server.");
  }
  EXPECT_EQ(connection.stream(), nullptr);
}

TEST(PipeRecoveryTest, ReplacingTheStreamClosesTheOldOneEveryTime) {
  Host::PlatformHost host(Host::UniquePipeName("replace"));
  NamedPipeConnection connection(host.pipeName());
  std::size_t handlesAfterWarmUp = 0;
  for (int cycle = 0; cycle < 2000; ++cycle) {
    ASSERT_TRUE(connection.Connect()) << cycle;
    ASSERT_TRUE(host.WaitForGame(kWaitMs)) << cycle;
    host.DisconnectGame();
    if (cycle == 9) handlesAfterWarmUp = Handles();
  }
  const std::size_t handlesAtTheEnd = Handles();
  RecordProperty("handles_after_10_replacements", std::to_string(handlesAfterWarmUp));
  RecordProperty("handles_after_2000_replacements", std::to_string(handlesAtTheEnd));
  ASSERT_NE(handlesAfterWarmUp, 0u);
  // 1990 replaced streams left open would be thousands of handles.
  EXPECT_LE(handlesAtTheEnd, handlesAfterWarmUp + 2) << "a replaced stream was left open";
}

TEST(PipeRecoveryTest, AnExchangeBlockedOnAReplacedStreamEndsAndReleasesTheConnection) {
  Host::PlatformHost silent(Host::UniquePipeName("silent"));
  Host::PlatformHost answering(Host::UniquePipeName("answering"));
  NamedPipeConnection connection(silent.pipeName());
  ASSERT_TRUE(connection.Connect());
  ASSERT_TRUE(silent.WaitForGame(kWaitMs));
  // The silent host reads the request and never answers: the exchange waits.
  auto blocked = std::async(std::launch::async, [&] { return connection.Exchange(kDocument); });
  ASSERT_EQ(silent.ReadRequest(kWaitMs).value_or("<none>"), kDocument);
  EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  // Another stream takes its place (as a re-initialisation's Connect does).
  std::uint32_t error = 0;
  auto client = Os::PipeClient::Open(Os::PipePathForName(answering.pipeName()), &error);
  ASSERT_NE(client, nullptr) << error;
  ASSERT_TRUE(answering.WaitForGame(kWaitMs));
  connection.Adopt(std::make_unique<NamedPipeStream>(std::move(client)));
  ASSERT_EQ(blocked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(Outcome(blocked.get()), "failure:Failed to read the answer from the server.");
  // The connection is free again: the next exchange goes to the new stream.
  auto next = std::async(std::launch::async, [&] { return connection.Exchange(kDocument); });
  ASSERT_EQ(answering.ReadRequest(kWaitMs).value_or("<none>"), kDocument);
  ASSERT_TRUE(answering.Answer("<Ok></Ok>"));
  ASSERT_EQ(next.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(Outcome(next.get()), "answer:<Ok></Ok>");
}

TEST(PipeRecoveryTest, ExchangesRacingWithReconnectionsAreEachAnsweredOrFailedAndNoneHangs) {
  Host::PlatformHost host(Host::UniquePipeName("race"));
  std::atomic<bool> stop{false};
  // Answers each request and drops the client, so that reconnections can
  // take the pipe between exchanges.
  std::thread serve([&] {
    while (!stop) {
      if (!host.WaitForGame(200)) continue;
      const std::optional<std::string> request = host.ReadRequest(2000);
      if (request) host.Answer("<Ok></Ok>");
      host.DisconnectGame();
    }
  });
  NamedPipeConnection connection(host.pipeName());
  auto exchanges = std::async(std::launch::async, [&] {
    int ended = 0;
    for (int i = 0; i < 200; ++i) {
      const Result<std::string> result = connection.Exchange(kDocument);
      if (result.value ? *result.value == "<Ok></Ok>" : !result.failure.empty()) ++ended;
    }
    return ended;
  });
  auto reconnections = std::async(std::launch::async, [&] {
    for (int i = 0; i < 200; ++i) {
      connection.Connect();
      std::this_thread::yield();
    }
  });
  ASSERT_EQ(reconnections.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  ASSERT_EQ(exchanges.wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "an exchange hangs";
  EXPECT_EQ(exchanges.get(), 200);
  // After the race the connection still works. This host drops its client
  // after every answer, and a request in the moment before it listens again
  // finds no pipe, so a few attempts are allowed.
  Result<std::string> last;
  for (int attempt = 0; attempt < 100 && !last.value; ++attempt) {
    last = connection.Exchange(kDocument);
    if (!last.value) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Outcome(last), "answer:<Ok></Ok>");
  stop = true;
  host.Stop();  // ends the host's waits
  serve.join();
}

TEST(PipeRecoveryTest, AnAnswerThatDoesNotBeginInTimeFailsAndDropsTheConnection) {
  Host::PlatformHost host(Host::UniquePipeName("timeout"));
  NamedPipeConnection connection(host.pipeName());
  ASSERT_TRUE(connection.Connect());
  ASSERT_TRUE(host.WaitForGame(kWaitMs));
  SetRequestTimeout(200);
  auto silent = std::async(std::launch::async, [&] { return connection.Exchange(kDocument); });
  ASSERT_EQ(host.ReadRequest(kWaitMs).value_or("<none>"), kDocument);
  ASSERT_EQ(silent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(Outcome(silent.get()), "failure:The server did not answer in time.");
  EXPECT_EQ(connection.stream(), nullptr) << "a late answer would answer the next request";
  // The host sees the library let go, and takes the next connection.
  EXPECT_FALSE(host.ReadRequest(kWaitMs));
  host.DisconnectGame();
  auto next = std::async(std::launch::async, [&] { return connection.Exchange(kDocument); });
  ASSERT_TRUE(host.WaitForGame(kWaitMs));
  ASSERT_EQ(host.ReadRequest(kWaitMs).value_or("<none>"), kDocument);
  host.Answer("<Ok></Ok>");
  EXPECT_EQ(Outcome(next.get()), "answer:<Ok></Ok>");
  SetRequestTimeout(0);
}

}  // namespace
}  // namespace ZVK::Platform
