// The connection heals itself against a real pipe: a host that closes is
// reached again on a fresh connection, a host that stays away makes every
// exchange fail at once, a replaced stream finishes the exchange it carries
// (within its time limit or grace), a connection again to a one-instance
// host keeps the working stream, the time limit bounds the whole answer, a
// second copy of an answer shifts nothing, and nothing is left open however
// often that happens.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/base/response_element_reader.h"
#include "client/transport/named_pipe_connection.h"
#include "client/transport/named_pipe_stream.h"
#include "client/transport/transport_options.h"
#include "os/handle_count.h"
#include "os/named_pipe.h"
#include "os/system_error_codes.h"
#include "tools/platform_host/many_instance_host.h"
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
        host.Answer("<PayPremiumResponse>" + std::to_string(requests) + "</PayPremiumResponse>");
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
    EXPECT_EQ(
        Outcome(connection.Exchange(kDocument)),
        "answer:<PayPremiumResponse>" + std::to_string(2 * cycle + 2) + "</PayPremiumResponse>")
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

// A host that keeps a spare instance, whose answers to the first
// connection the test releases when it wants, and which answers every later
// connection at once. It records which connection each request came on.
class HeldFirstConnection {
 public:
  explicit HeldFirstConnection(bool answersTheFirst = true)
      : answersTheFirst_(answersTheFirst),
        host_([this](const std::string& request, std::size_t connection) {
          return Answer(request, connection);
        }) {}
  ~HeldFirstConnection() {
    Release();
    host_.Stop();
  }

  const std::string& pipeName() const { return host_.pipeName(); }

  // Waits until the first connection's request has been read.
  bool WaitForHeldRequest() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !seen_.empty(); });
  }

  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  std::vector<std::size_t> connectionsSeen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  std::optional<std::string> Answer(const std::string&, std::size_t connection) {
    std::unique_lock<std::mutex> lock(mutex_);
    seen_.push_back(connection);
    changed_.notify_all();
    if (connection != 1) return "<PayPremiumResponse>new</PayPremiumResponse>";
    changed_.wait(lock, [&] { return released_; });
    if (!answersTheFirst_) return std::nullopt;
    return "<PayPremiumResponse>old</PayPremiumResponse>";
  }

  const bool answersTheFirst_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  std::vector<std::size_t> seen_;
  Host::ManyInstanceHost host_;
};

TEST(PipeRecoveryTest, AnExchangeOnAReplacedStreamFinishesThereAndTheNextGoesToTheNewStream) {
  HeldFirstConnection host;
  NamedPipeConnection connection(host.pipeName());
  ASSERT_TRUE(connection.Connect());
  auto inFlight = std::async(std::launch::async, [&] { return connection.Exchange(kDocument); });
  ASSERT_TRUE(host.WaitForHeldRequest());
  // A re-initialisation connects again while the host holds the answer.
  ASSERT_TRUE(connection.Connect());
  host.Release();
  ASSERT_EQ(inFlight.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(Outcome(inFlight.get()), "answer:<PayPremiumResponse>old</PayPremiumResponse>");
  EXPECT_EQ(Outcome(connection.Exchange(kDocument)),
            "answer:<PayPremiumResponse>new</PayPremiumResponse>");
  EXPECT_EQ(host.connectionsSeen(), (std::vector<std::size_t>{1, 2}));
}

TEST(PipeRecoveryTest, AReplacedStreamWhoseAnswerNeverComesEndsByItsLimitOrItsGrace) {
  struct Case {
    const char* what;
    std::uint32_t timeoutMs;
    std::chrono::milliseconds grace;
    std::string outcome;
  };
  const Case cases[] = {
      {"no time limit: the grace", 0, std::chrono::milliseconds(300),
       "failure:Failed to read the answer from the server."},
      {"a time limit", 300, std::chrono::milliseconds(60000),
       "failure:The server did not answer in time."},
  };
  for (const Case& c : cases) {
    HeldFirstConnection host(false);  // the first connection's request is never answered
    NamedPipeConnection connection(host.pipeName(), true, c.grace);
    SetRequestTimeout(c.timeoutMs);
    ASSERT_TRUE(connection.Connect()) << c.what;
    auto inFlight = std::async(std::launch::async, [&] { return connection.Exchange(kDocument); });
    ASSERT_TRUE(host.WaitForHeldRequest()) << c.what;
    ASSERT_TRUE(connection.Connect()) << c.what;
    ASSERT_EQ(inFlight.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.what;
    EXPECT_EQ(Outcome(inFlight.get()), c.outcome) << c.what;
    // The next request goes to the new stream and is answered.
    EXPECT_EQ(Outcome(connection.Exchange(kDocument)),
              "answer:<PayPremiumResponse>new</PayPremiumResponse>")
        << c.what;
    SetRequestTimeout(0);
  }
}

TEST(PipeRecoveryTest, ConnectingAgainToAOneInstanceHostKeepsTheWorkingStream) {
  auto host = std::make_unique<Host::PlatformHost>(Host::UniquePipeName("one"));
  NamedPipeConnection connection(host->pipeName());
  ASSERT_TRUE(connection.Connect());
  ASSERT_TRUE(host->WaitForGame(kWaitMs));
  NamedPipeStream* working = connection.stream();
  // The one instance is this connection's: no new stream can open.
  EXPECT_TRUE(connection.Connect());
  EXPECT_EQ(connection.stream(), working);
  auto exchange = std::async(std::launch::async, [&] { return connection.Exchange(kDocument); });
  ASSERT_EQ(host->ReadRequest(kWaitMs).value_or("<none>"), kDocument);
  host->Answer("<Ok></Ok>");
  EXPECT_EQ(Outcome(exchange.get()), "answer:<Ok></Ok>");
  // A stream whose host has gone away does not count as working.
  host.reset();
  EXPECT_FALSE(connection.stream()->IsConnected());
  std::uint32_t error = 0;
  EXPECT_FALSE(connection.Connect(&error));
  EXPECT_EQ(error, Os::kErrorFileNotFound);
}

TEST(PipeRecoveryTest, AWholeAnswerMustArriveWithinTheTimeLimit) {
  // With a 200 ms limit: an answer that begins and then stalls, and one that
  // trickles in a byte at a time without ever closing its element.
  struct Case {
    const char* what;
    bool trickle;
  };
  for (const Case& c : {Case{"stall", false}, Case{"trickle", true}}) {
    Host::PlatformHost host(Host::UniquePipeName(c.what));
    NamedPipeConnection connection(host.pipeName());
    ASSERT_TRUE(connection.Connect());
    ASSERT_TRUE(host.WaitForGame(kWaitMs));
    SetRequestTimeout(200);
    const auto start = std::chrono::steady_clock::now();
    auto exchange = std::async(std::launch::async, [&] { return connection.Exchange(kDocument); });
    ASSERT_EQ(host.ReadRequest(kWaitMs).value_or("<none>"), kDocument);
    std::atomic<bool> done{false};
    std::thread writer([&] {
      host.Answer("<PayPremiumResponse><PaymentId>p");
      while (c.trickle && !done && host.Answer("x")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    const bool ended = exchange.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    done = true;
    host.DisconnectGame();  // ends a trickle that the library did not end
    writer.join();
    ASSERT_TRUE(ended) << c.what << ": the answer still holds the exchange after 10 s";
    RecordProperty(std::string(c.what) + "_failed_after_ms", std::to_string(took.count()));
    EXPECT_EQ(Outcome(exchange.get()), "failure:The server did not answer in time.") << c.what;
    EXPECT_EQ(connection.stream(), nullptr) << c.what << ": the rest would answer the next";
    SetRequestTimeout(0);
  }
}

TEST(PipeRecoveryTest, AHostThatAnswersEveryPurchaseTwiceShiftsNoAnswer) {
  // Each answer goes out once when its purchase arrives and once more right
  // before the next purchase's answer, after that purchase was written: the
  // copy names the earlier purchase's RequestId.
  Host::PlatformHost host(Host::UniquePipeName("twice"));
  NamedPipeConnection connection(host.pipeName());
  ASSERT_TRUE(connection.Connect());
  ASSERT_TRUE(host.WaitForGame(kWaitMs));
  constexpr int kPurchases = 6;
  std::thread serve([&] {
    std::string previous;
    for (int i = 0; i < kPurchases; ++i) {
      const std::optional<std::string> request = host.ReadRequest(kWaitMs);
      if (!request) return;
      const std::string id = Host::OuterElementName(*request) == "PayRequest"
                                 ? request->substr(request->find("<RequestId>") + 11, 7)
                                 : std::string();
      const std::string answer = "<PayResponse><ProductId>gem-" + id + "</ProductId><RequestId>" +
                                 id + "</RequestId></PayResponse>";
      if (!previous.empty()) {
        host.Answer(previous);
        // Apart, so that the copy is what the library reads first.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      host.Answer(answer);
      previous = answer;
    }
  });
  int shifted = 0;
  for (int i = 1; i <= kPurchases; ++i) {
    const std::string id = "order-" + std::to_string(i);
    const Result<std::string> result =
        connection.Exchange("<PayRequest><Method>pay</Method><ProductId>gem-" + id +
                            "</ProductId><RequestId>" + id + "</RequestId></PayRequest>");
    ASSERT_NE(result.value, nullptr) << result.failure;
    // What the purchase record reads: the first RequestId and ProductId.
    if (GetElementText(result.value->c_str(), "RequestId") != id ||
        GetElementText(result.value->c_str(), "ProductId") != "gem-" + id) {
      ++shifted;
    }
  }
  serve.join();
  RecordProperty("shifted_answers_of_6", std::to_string(shifted));
  EXPECT_EQ(shifted, 0);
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
