// The pipe exchange over a scripted pipe: framing, the pause between empty
// answers, and every way an exchange fails.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/transport/named_pipe_connection.h"
#include "os/named_pipe.h"
#include "os/system_error_codes.h"

namespace ZVK::Platform {
namespace {

using Clock = std::chrono::steady_clock;

// A pipe whose reads follow a script: each step either delivers bytes (the
// pipe then reports what is left of the step's "waiting" count) or fails.
class ScriptedPipe : public Os::PipeClient {
 public:
  struct Step {
    std::string bytes;
    std::uint32_t waitingAfter = 0;  // what BytesAvailable reports after this read
    bool fails = false;
  };

  ScriptedPipe(std::vector<Step> script, std::vector<std::string>* writes,
               std::vector<Clock::time_point>* readTimes, bool writeFails = false)
      : script_(script.begin(), script.end()),
        writes_(writes),
        readTimes_(readTimes),
        writeFails_(writeFails) {}

  bool Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead,
            std::uint32_t* error) override {
    readTimes_->push_back(Clock::now());
    if (script_.empty()) {
      *error = Os::kErrorBrokenPipe;
      return false;
    }
    Step step = script_.front();
    script_.pop_front();
    if (step.fails) {
      *error = Os::kErrorBrokenPipe;
      return false;
    }
    EXPECT_LE(step.bytes.size(), size);
    step.bytes.copy(static_cast<char*>(buffer), step.bytes.size());
    *bytesRead = static_cast<std::uint32_t>(step.bytes.size());
    waiting_ = step.waitingAfter;
    return true;
  }

  bool BytesAvailable(std::uint32_t* available) override {
    *available = waiting_;
    return true;
  }

  bool Write(const void* buffer, std::uint32_t count, std::uint32_t* written,
             std::uint32_t* error) override {
    if (writeFails_) {
      *error = Os::kErrorNoData;
      return false;
    }
    writes_->emplace_back(static_cast<const char*>(buffer), count);
    *written = count;
    return true;
  }

 private:
  std::deque<Step> script_;
  std::vector<std::string>* writes_;
  std::vector<Clock::time_point>* readTimes_;
  bool writeFails_;
  std::uint32_t waiting_ = 0;
};

class ExchangeTest : public ::testing::Test {
 protected:
  void Script(std::vector<ScriptedPipe::Step> steps, bool writeFails = false) {
    connection_.Adopt(std::make_unique<NamedPipeStream>(
        std::make_unique<ScriptedPipe>(std::move(steps), &writes_, &readTimes_, writeFails)));
  }

  // Runs one exchange; returns its failure text ("" when it succeeded) and
  // keeps the answers it gave.
  std::string Exchange(const std::string& document) {
    Result<std::string> result = connection_.Exchange(document);
    if (result.value) answers_.push_back(*result.value);
    return result.failure;
  }

  NamedPipeConnection connection_{"scripted"};
  std::vector<std::string> writes_;
  std::vector<Clock::time_point> readTimes_;
  std::vector<std::string> answers_;
};

TEST_F(ExchangeTest, DocumentIsWrittenOnceByteForByte) {
  Script({{"<A>1</A>"}});
  const std::string document(40, 'd');
  EXPECT_EQ(Exchange(document), "");
  EXPECT_EQ(writes_, std::vector<std::string>{document});
  EXPECT_EQ(answers_, std::vector<std::string>{"<A>1</A>"});
}

TEST_F(ExchangeTest, LongAnswerIsGatheredFromSeveralReadsIntoOneResult) {
  const std::string a(1024, 'a'), b(1024, 'b'), c(952, 'c');
  Script({{a, 1976}, {b, 952}, {c, 0}});
  EXPECT_EQ(Exchange("<R></R>"), "");
  EXPECT_EQ(answers_, std::vector<std::string>{a + b + c});
  EXPECT_EQ(readTimes_.size(), 3u);
}

TEST_F(ExchangeTest, EmptyAnswerIsFollowedByAPauseAndAnotherRead) {
  Script({{""}, {"<A>late</A>"}});
  EXPECT_EQ(Exchange("<R></R>"), "");
  EXPECT_EQ(answers_, std::vector<std::string>{"<A>late</A>"});
  ASSERT_EQ(readTimes_.size(), 2u);
  EXPECT_GE(readTimes_[1] - readTimes_[0], std::chrono::milliseconds(100));
}

TEST_F(ExchangeTest, FailuresEndTheExchangeWithoutAResult) {
  struct Case {
    const char* what;
    std::vector<ScriptedPipe::Step> steps;
    bool writeFails;
    std::string thrown;
    size_t reads;
  };
  const std::vector<Case> cases = {
      {"host closed before answering",
       {{"", 0, true}},
       false,
       "Failed to read the answer from the server.",
       1},
      {"host closed during a long answer",
       {{std::string(1024, 'x'), 500}, {"", 0, true}},
       false,
       "Failed to read the answer from the server.",
       2},
      {"host closed after an empty answer",
       {{""}, {"", 0, true}},
       false,
       "Failed to read the answer from the server.",
       2},
      // A write that fails on a stream opened earlier connects again (here
      // there is no pipe to connect to).
      {"write failed", {{"<A/>"}}, true, "Failed to establish communication with the server.", 0},
  };
  for (const Case& c : cases) {
    writes_.clear();
    readTimes_.clear();
    answers_.clear();
    Script(c.steps, c.writeFails);
    EXPECT_EQ(Exchange("<R></R>"), c.thrown) << c.what;
    EXPECT_TRUE(answers_.empty()) << c.what;
    EXPECT_EQ(readTimes_.size(), c.reads) << c.what;
  }
}

TEST(ExchangeConnectTest, NoPipeFailsBeforeAnythingIsWrittenAndTriesAgainNextTime) {
  NamedPipeConnection connection("zvk-exchange-test-no-such-pipe");
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Result<std::string> result = connection.Exchange("<R></R>");
    EXPECT_EQ(result.value, nullptr);
    EXPECT_EQ(result.failure, "Failed to establish communication with the server.");
  }
  EXPECT_EQ(connection.stream(), nullptr);
}

}  // namespace
}  // namespace ZVK::Platform
