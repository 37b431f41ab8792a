// The exchange's answer assembly over a scripted pipe: reads of any size from
// 0 to 1024 bytes, a pipe that is momentarily empty after some of them (or
// whose check of that fails), reads that fail, and long runs of full reads.
// Two exchanges run one after the other on one connection, and each must
// give exactly what the rules give: the concatenation of the reads up to the
// read after which the answer ends, no read more (the rest belongs to the
// next answer), or the failure text; a stream on which a read failed is
// dropped, so the next exchange tries to connect again.
//
// Not covered here: reads that end an answer with no bytes at all, since the
// exchange then pauses 100 ms before it reads again (the unit tests cover
// that pause).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/transport/named_pipe_connection.h"
#include "fuzz/fuzz_check.h"
#include "os/named_pipe.h"
#include "os/system_error_codes.h"

using namespace ZVK;
using namespace ZVK::Platform;

namespace {

struct Step {
  std::string bytes;               // what the read delivers
  std::uint32_t waitingAfter = 0;  // what the pipe reports waiting after it
  bool checkFails = false;         // the check of what waits fails
  bool fails = false;              // the read fails
  std::uint32_t repeat = 1;        // the same read this many times
};

// A pipe whose reads follow the script; past its end every read fails.
class ScriptedPipe : public Os::PipeClient {
 public:
  ScriptedPipe(std::deque<Step> script, std::vector<std::string>* writes, size_t* reads)
      : script_(std::move(script)), writes_(writes), reads_(reads) {}

  bool Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead,
            std::uint32_t* error) override {
    ++*reads_;
    if (script_.empty() || script_.front().fails) {
      if (!script_.empty()) script_.pop_front();
      *error = Os::kErrorBrokenPipe;
      return false;
    }
    Step& step = script_.front();
    ZVK_FUZZ_CHECK(step.bytes.size() <= size);
    step.bytes.copy(static_cast<char*>(buffer), step.bytes.size());
    *bytesRead = static_cast<std::uint32_t>(step.bytes.size());
    waiting_ = step.waitingAfter;
    checkFails_ = step.checkFails;
    if (--step.repeat == 0) script_.pop_front();
    return true;
  }

  bool BytesAvailable(std::uint32_t* available) override {
    if (checkFails_) return false;
    *available = waiting_;
    return true;
  }

  bool Write(const void* buffer, std::uint32_t count, std::uint32_t* written,
             std::uint32_t*) override {
    writes_->emplace_back(static_cast<const char*>(buffer), count);
    *written = count;
    return true;
  }

 private:
  std::deque<Step> script_;
  std::vector<std::string>* writes_;
  size_t* reads_;
  std::uint32_t waiting_ = 0;
  bool checkFails_ = false;
};

std::deque<Step> ReadScript(FuzzedDataProvider& in) {
  std::deque<Step> script;
  while (in.remaining_bytes() > 0 && script.size() < 64) {
    Step step;
    const int kind = in.ConsumeIntegralInRange(0, 9);
    if (kind == 8) {
      step.fails = true;
    } else if (kind == 9) {
      // A run of full reads with more waiting: a few, or about 16 MiB (the
      // answer's ceiling is 16384 such reads).
      step.bytes.assign(1024, static_cast<char>(in.ConsumeIntegral<std::uint8_t>()));
      // Long runs cost tens of milliseconds each, so they are rare: one
      // byte value of 256 (and not one that an input running out gives).
      step.repeat = in.ConsumeIntegral<std::uint8_t>() == 0xA5
                        ? in.ConsumeIntegralInRange<std::uint32_t>(16380, 16390)
                        : in.ConsumeIntegralInRange<std::uint32_t>(1, 64);
      step.waitingAfter = 1024;
    } else if (kind == 7) {
      // A read that completes with no bytes while more waits.
      step.waitingAfter = in.ConsumeIntegralInRange<std::uint32_t>(1, 4096);
    } else {
      const size_t length = in.ConsumeIntegralInRange<size_t>(1, 1024);
      step.bytes = in.ConsumeBytesAsString(length);
      if (step.bytes.empty()) step.bytes = "<";
      if (kind < 4) {
        step.waitingAfter = 0;
      } else if (kind == 4) {
        step.checkFails = true;
      } else {
        step.waitingAfter = in.ConsumeIntegralInRange<std::uint32_t>(1, 1 << 20);
      }
    }
    script.push_back(std::move(step));
  }
  return script;
}

// The rules for the end of an answer that NamedPipeConnection is gaining:
// a ceiling, and an answer that begins with an element is complete only
// with its closing tag. Off until they are in the code on main; until then
// the model checks today's rule alone (an answer ends at the first read
// after which the pipe is momentarily empty).
constexpr bool kAnswerEndRules = false;
constexpr size_t kAnswerCeiling = size_t{16} << 20;

// False while `answer` begins with an element "<Name>" whose "</Name>" has
// not arrived; true for an answer without an outer element.
bool Complete(const std::string& answer) {
  if (!kAnswerEndRules || answer.empty() || answer[0] != '<') return true;
  const size_t close = answer.find('>');
  if (close == std::string::npos || close == 1 || answer[1] == '/') return true;
  const std::string name = answer.substr(1, close - 1);
  return answer.find("</" + name + ">", close + 1) != std::string::npos;
}

// What one exchange gives by the rules, and how many reads it takes.
struct Expected {
  std::optional<std::string> answer;
  std::string failure;
  size_t reads = 0;
  bool dropped = false;
};

// Takes the reads of one exchange off the front of `script`.
Expected ExpectedExchange(std::deque<Step>& script) {
  Expected expected;
  std::string answer;
  for (;;) {
    ++expected.reads;
    if (script.empty() || script.front().fails) {
      if (!script.empty()) script.pop_front();
      expected.failure = "Failed to read the answer from the server.";
      expected.dropped = true;
      return expected;
    }
    Step& step = script.front();
    answer += step.bytes;
    const bool drained = step.checkFails || step.waitingAfter == 0;
    if (--step.repeat == 0) script.pop_front();
    if (kAnswerEndRules && answer.size() > kAnswerCeiling) {
      expected.failure = "The answer from the server is too long.";
      expected.dropped = true;
      return expected;
    }
    if (drained && !answer.empty() && Complete(answer)) {
      expected.answer = std::move(answer);
      return expected;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::deque<Step> script = ReadScript(in);
  for (const Step& step : script) {
    // An answer that ends with no bytes would pause: see the file comment.
    if (step.bytes.empty() && !step.fails) ZVK_FUZZ_CHECK(step.waitingAfter > 0);
  }
  std::deque<Step> model = script;

  std::vector<std::string> writes;
  size_t reads = 0;
  NamedPipeConnection connection("zvk-fuzz-answer-assembly-no-such-pipe");
  connection.Adopt(std::make_unique<NamedPipeStream>(
      std::make_unique<ScriptedPipe>(std::move(script), &writes, &reads)));

  bool dropped = false;
  for (int exchange = 0; exchange < 2; ++exchange) {
    const std::string document =
        "<R" + std::to_string(exchange) + "></R" + std::to_string(exchange) + ">";
    const size_t readsBefore = reads;
    const size_t writesBefore = writes.size();
    const Result<std::string> result = connection.Exchange(document);
    if (dropped) {
      // No stream and no pipe of that name: nothing is written or read.
      ZVK_FUZZ_CHECK(result.value == nullptr);
      ZVK_FUZZ_CHECK(result.failure == "Failed to establish communication with the server.");
      ZVK_FUZZ_CHECK(reads == readsBefore && writes.size() == writesBefore);
      continue;
    }
    const Expected expected = ExpectedExchange(model);
    ZVK_FUZZ_CHECK(writes.size() == writesBefore + 1 && writes.back() == document);
    ZVK_FUZZ_CHECK(reads - readsBefore == expected.reads);
    if (expected.answer) {
      ZVK_FUZZ_CHECK(result.value != nullptr && *result.value == *expected.answer);
      ZVK_FUZZ_CHECK(result.failure.empty());
    } else {
      ZVK_FUZZ_CHECK(result.value == nullptr && result.failure == expected.failure);
    }
    dropped = expected.dropped;
    ZVK_FUZZ_CHECK((connection.stream() == nullptr) == dropped);
  }
  return 0;
}
