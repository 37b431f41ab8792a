// The pipe exchange over a scripted pipe: framing, the pause between empty
// answers, answers that belong to another request, and every way an
// exchange fails.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "client/transport/named_pipe_connection.h"
#include "tests/client/log_capture.h"
#include "tests/client/transport/scripted_pipe.h"

namespace ZVK::Platform {
namespace {

using Testing::PipeStep;

// Runs exchanges against a pipe whose reads are scripted step by step, so framing and failures
// need no real host. Script puts a new stream with its steps into the connection, Exchange sends
// one document and collects the answer or returns the failure text, and the tests then compare the
// answers, the recorded writes and reads, and the log. Script has to come before Exchange, because
// no real pipe stands behind the connection's name.
class ExchangeTest : public ::testing::Test {
 protected:
  void Script(std::deque<PipeStep> steps, bool writeFails = false) {
    // Clearing the record and the answers lets a test call Script once per case and still count
    // reads from zero.
    record_ = Testing::PipeRecord{};
    answers_.clear();
    connection_.Adopt(std::make_unique<NamedPipeStream>(
        std::make_unique<Testing::ScriptedPipe>(std::move(steps), &record_, 0, writeFails)));
  }

  // Runs one exchange; returns its failure text ("" when it succeeded) and
  // keeps the answers it gave.
  std::string Exchange(const std::string& document) {
    Result<std::string> result = connection_.Exchange(document);
    // A failed exchange adds nothing, so an empty answers_ proves that no partial answer was
    // handed out.
    if (result.value) answers_.push_back(*result.value);
    return result.failure;
  }

  NamedPipeConnection connection_{"scripted"};
  Testing::PipeRecord record_;
  std::vector<std::string> answers_;
};

TEST_F(ExchangeTest, DocumentIsWrittenOnceByteForByte) {
  Script({{"<A>1</A>"}});
  const std::string document(40, 'd');
  EXPECT_EQ(Exchange(document), "");
  EXPECT_EQ(record_.writes, std::vector<std::string>{document});
  EXPECT_EQ(answers_, std::vector<std::string>{"<A>1</A>"});
}

TEST_F(ExchangeTest, LongAnswerIsGatheredFromSeveralReadsIntoOneResult) {
  // The three parts make 3000 bytes. The number in each step is what is still left in the pipe
  // after that read: 3000 - 1024 = 1976, then 1976 - 1024 = 952, then 0, which ends the answer.
  const std::string a(1024, 'a'), b(1024, 'b'), c(952, 'c');
  Script({{a, 1976}, {b, 952}, {c, 0}});
  EXPECT_EQ(Exchange("<R></R>"), "");
  EXPECT_EQ(answers_, std::vector<std::string>{a + b + c});
  EXPECT_EQ(record_.reads(), 3u);
}

TEST_F(ExchangeTest, EmptyAnswerIsFollowedByAPauseAndAnotherRead) {
  Script({{""}, {"<A>late</A>"}});
  EXPECT_EQ(Exchange("<R></R>"), "");
  EXPECT_EQ(answers_, std::vector<std::string>{"<A>late</A>"});
  ASSERT_EQ(record_.reads(), 2u);
  // Only a lower bound is checked, so a slow machine cannot fail the test.
  EXPECT_GE(record_.readTimes[1] - record_.readTimes[0], std::chrono::milliseconds(100));
}

TEST_F(ExchangeTest, FailuresEndTheExchangeWithoutAResult) {
  struct Case {
    const char* what;
    std::deque<PipeStep> steps;
    bool writeFails;
    // The expected failure text, which the exchange returns in its result.
    std::string thrown;
    // How many reads the pipe must have seen by the end, the failing one included.
    size_t reads;
  };
  const std::vector<Case> cases = {
      {"host closed before answering",
       {{"", 0, false, true}},
       false,
       "Failed to read the answer from the server.",
       1},
      {"host closed during a long answer",
       {{std::string(1024, 'x'), 500}, {"", 0, false, true}},
       false,
       "Failed to read the answer from the server.",
       2},
      {"host closed after an empty answer",
       {{""}, {"", 0, false, true}},
       false,
       "Failed to read the answer from the server.",
       2},
      // A write that fails on a stream opened earlier connects again (here
      // there is no pipe to connect to).
      {"write failed", {{"<A/>"}}, true, "Failed to establish communication with the server.", 0},
  };
  for (const Case& c : cases) {
    Script(c.steps, c.writeFails);
    EXPECT_EQ(Exchange("<R></R>"), c.thrown) << c.what;
    // In the long answer case 1024 bytes had already arrived before the host closed; they must be
    // discarded and not returned as a short answer.
    EXPECT_TRUE(answers_.empty()) << c.what;
    // The failed write expects 0 reads: the scripted answer must stay untouched when the request
    // never went out.
    EXPECT_EQ(record_.reads(), c.reads) << c.what;
  }
}

// A purchase whose own RequestId is "order-2".
const std::string kPurchase =
    "<PayRequest><AppId>1</AppId><Method>pay</Method><Action>purchaseiap</Action>"
    "<ProductId>gems</ProductId><RequestId>order-2</RequestId></PayRequest>";

// An answer is matched in two stages: the outer element names, where PayRequest goes with
// PayResponse, and then, for purchases, the RequestId. An answer is dropped only on a clear
// mismatch; when either side lacks the name or the id, it is taken.
TEST_F(ExchangeTest, AnswersThatNameAnotherRequestAreDroppedAndTheExchangeReadsOn) {
  const std::string own = "<PayResponse><RequestId>order-2</RequestId></PayResponse>";
  const std::string earlier = "<PayResponse><RequestId>order-1</RequestId></PayResponse>";
  const std::string login = "<LoginResponse><AccessToken>t</AccessToken></LoginResponse>";
  struct Case {
    const char* what;
    std::string request;
    std::deque<PipeStep> steps;
    std::string answer;  // the one taken
    std::vector<std::string> logged;
  };
  // The logged size is that of the dropped answer alone, which matters when one read brings two
  // answers.
  const std::string droppedLogin =
      "[named_pipe_connection] Dropped an answer of " + std::to_string(login.size()) +
      " bytes that belongs to another request: its outer element LoginResponse answers another "
      "request than PayRequest; reading on for this request's answer.";
  const std::string droppedEarlier =
      "[named_pipe_connection] Dropped an answer of " + std::to_string(earlier.size()) +
      " bytes that belongs to another request: its RequestId \"order-1\" is not the purchase's "
      "\"order-2\"; reading on for this request's answer.";
  // Order within one read decides the outcome. With the earlier answer in front, it is cut off and
  // logged, and the own one is returned. With the own answer in front, the whole read is returned,
  // the copy included, and nothing is logged.
  const std::vector<Case> cases = {
      {"another kind's answer, then the own", kPurchase, {{login}, {own}}, own, {droppedLogin}},
      {"an earlier purchase's answer, then the own",
       kPurchase,
       {{earlier}, {own}},
       own,
       {droppedEarlier}},
      {"both in one read", kPurchase, {{earlier + own}}, own, {droppedEarlier}},
      {"the own first, a copy behind it in the same read",
       kPurchase,
       {{own + earlier}},
       own + earlier,
       {}},
      {"an answer without a RequestId is the purchase's",
       kPurchase,
       {{"<PayResponse><Status>completed</Status></PayResponse>"}},
       "<PayResponse><Status>completed</Status></PayResponse>",
       {}},
      {"an outer element that does not end in Response names nothing",
       kPurchase,
       {{"<Ok></Ok>"}},
       "<Ok></Ok>",
       {}},
      {"a purchase without a RequestId takes any purchase answer",
       "<PayRequest><Method>pay</Method></PayRequest>",
       {{earlier}},
       earlier,
       {}},
      {"a document that names no kind takes anything", "<R></R>", {{login}}, login, {}},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps the lines of one case out of the next one's comparison.
    Testing::LogCapture log;
    Script(c.steps);
    EXPECT_EQ(Exchange(c.request), "") << c.what;
    EXPECT_EQ(answers_, std::vector<std::string>{c.answer}) << c.what;
    EXPECT_EQ(log.lines(), c.logged) << c.what;
  }
}

TEST_F(ExchangeTest, AForeignAnswerWithNothingAfterItLeavesTheExchangeWaitingForTheOwn) {
  // The host closes after the foreign answer: the exchange, still waiting,
  // fails instead of taking it.
  Script({{"<LoginResponse></LoginResponse>"}, {"", 0, false, true}});
  // The failure is that of the second read, which shows that the login answer was passed over and
  // the exchange read on.
  EXPECT_EQ(Exchange(kPurchase), "Failed to read the answer from the server.");
  EXPECT_TRUE(answers_.empty());
}

TEST(ExchangeConnectTest, NoPipeFailsBeforeAnythingIsWrittenAndTriesAgainNextTime) {
  NamedPipeConnection connection("zvk-exchange-test-no-such-pipe");
  // The second round shows that a failed connection attempt leaves the object usable: it tries
  // again and reports the same failure.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Result<std::string> result = connection.Exchange("<R></R>");
    EXPECT_EQ(result.value, nullptr);
    EXPECT_EQ(result.failure, "Failed to establish communication with the server.");
  }
  // No half-open stream may remain, since a later exchange would take it for a connection.
  EXPECT_EQ(connection.stream(), nullptr);
}

}  // namespace
}  // namespace ZVK::Platform
