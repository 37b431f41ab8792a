// The exchange's answer assembly over a scripted pipe: reads of any size from
// 0 to 1024 bytes, a pipe that is momentarily empty after some of them (or
// whose check of that fails), reads that fail, long runs of full reads up
// past the 16 MiB ceiling, and bytes that wait before the first request. Two
// exchanges run one after the other on one connection, and each must give
// exactly what the rules give: bytes waiting before the request read and
// dropped (with one log line saying how many); then the concatenation of the
// reads up to the read after which the answer ends (the pipe momentarily
// empty and, for an answer that begins with an element, its closing tag
// arrived), no read more (the rest belongs to the next answer); or the
// failure text. A stream on which a read failed, or whose answer passed the
// ceiling, is dropped, so the next exchange tries to connect again.
//
// Not covered here: reads that end an answer with no bytes at all, since the
// exchange then pauses 100 ms before it reads again (the unit tests cover
// that pause).
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/base/platform_log.h"
#include "client/transport/named_pipe_connection.h"
#include "fuzz/fuzz_check.h"
#include "tests/client/transport/scripted_pipe.h"

using namespace ZVK;
using namespace ZVK::Platform;

namespace {

using Step = Testing::PipeStep;

// The library's log lines (the count of bytes dropped before a request).
std::vector<std::string> logLines;
void ZVK_CALL KeepLogLine(const char*, const char* message) { logLines.emplace_back(message); }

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

// The end of an answer: the first read after which the pipe is momentarily
// empty, unless the answer begins with an element "<Name>" whose "</Name>"
// has not arrived (or with "<" and name characters only, a tag still
// arriving); past 16 MiB it fails. A name is letters, digits, '_', '-', '.'
// and ':', at most 256 of them; "<" followed by anything else makes no
// element.
constexpr size_t kAnswerCeiling = size_t{16} << 20;
constexpr size_t kLongestName = 256;

bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
         c == ':';
}

bool Complete(const std::string& answer) {
  if (answer.empty() || answer[0] != '<') return true;
  size_t length = 0;
  while (1 + length < answer.size() && IsNameCharacter(answer[1 + length])) ++length;
  if (length > kLongestName) return true;
  if (1 + length == answer.size()) return false;
  if (length == 0 || answer[1 + length] != '>') return true;
  const std::string closing = "</" + answer.substr(1, length) + ">";
  return answer.find(closing, length + 2) != std::string::npos;
}

// What one exchange gives by the rules, and how many reads it takes.
struct Expected {
  std::optional<std::string> answer;
  std::string failure;
  size_t reads = 0;
  bool dropped = false;
  bool written = false;
  size_t discarded = 0;  // bytes waiting before the request, read and dropped
};

// Takes the reads of one exchange off the front of `script`; `waiting` is
// what the pipe holds before the request.
Expected ExpectedExchange(std::deque<Step>& script, std::uint32_t waiting) {
  Expected expected;
  // What waits cannot answer a request not yet sent: it is read and dropped.
  while (waiting > 0) {
    ++expected.reads;
    if (script.empty() || script.front().fails) {
      if (!script.empty()) script.pop_front();
      // The stream is dropped, and no fresh one can be had here. What was
      // dropped before the failed read is not logged (the library logs the
      // count only once the pipe is empty).
      expected.discarded = 0;
      expected.failure = "Failed to establish communication with the server.";
      expected.dropped = true;
      return expected;
    }
    Step& step = script.front();
    expected.discarded += step.bytes.size();
    waiting = step.checkFails ? 0 : step.waitingAfter;
    if (--step.repeat == 0) script.pop_front();
  }
  expected.written = true;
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
    if (answer.size() > kAnswerCeiling) {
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetPlatformLogSink(&KeepLogLine);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Now and then bytes wait in the pipe before the first request.
  const std::uint32_t waitingBefore =
      in.ConsumeIntegralInRange(0, 3) == 3 ? in.ConsumeIntegralInRange<std::uint32_t>(1, 4096) : 0;
  std::deque<Step> script = ReadScript(in);
  for (const Step& step : script) {
    // An answer that ends with no bytes would pause: see the file comment.
    if (step.bytes.empty() && !step.fails) ZVK_FUZZ_CHECK(step.waitingAfter > 0);
  }
  std::deque<Step> model = script;

  Testing::PipeRecord record;
  const std::vector<std::string>& writes = record.writes;
  NamedPipeConnection connection("zvk-fuzz-answer-assembly-no-such-pipe");
  connection.Adopt(std::make_unique<NamedPipeStream>(
      std::make_unique<Testing::ScriptedPipe>(std::move(script), &record, waitingBefore)));

  bool dropped = false;
  for (int exchange = 0; exchange < 2; ++exchange) {
    const std::string document =
        "<R" + std::to_string(exchange) + "></R" + std::to_string(exchange) + ">";
    const size_t readsBefore = record.reads();
    const size_t writesBefore = writes.size();
    const size_t linesBefore = logLines.size();
    const Result<std::string> result = connection.Exchange(document);
    if (dropped) {
      // No stream and no pipe of that name: nothing is written or read.
      ZVK_FUZZ_CHECK(result.value == nullptr);
      ZVK_FUZZ_CHECK(result.failure == "Failed to establish communication with the server.");
      ZVK_FUZZ_CHECK(record.reads() == readsBefore && writes.size() == writesBefore);
      continue;
    }
    // After an answer the pipe is empty: only the first exchange finds
    // bytes waiting.
    const Expected expected = ExpectedExchange(model, exchange == 0 ? waitingBefore : 0);
    ZVK_FUZZ_CHECK(writes.size() == writesBefore + (expected.written ? 1 : 0));
    if (expected.written) ZVK_FUZZ_CHECK(writes.back() == document);
    ZVK_FUZZ_CHECK(record.reads() - readsBefore == expected.reads);
    if (expected.discarded > 0) {
      ZVK_FUZZ_CHECK(logLines.size() == linesBefore + 1);
      ZVK_FUZZ_CHECK(logLines.back() == "Dropped " + std::to_string(expected.discarded) +
                                            " bytes that the server sent while no request was "
                                            "waiting for them.");
    } else {
      ZVK_FUZZ_CHECK(logLines.size() == linesBefore);
    }
    if (expected.answer) {
      ZVK_FUZZ_CHECK(result.value != nullptr && *result.value == *expected.answer);
      ZVK_FUZZ_CHECK(result.failure.empty());
    } else {
      ZVK_FUZZ_CHECK(result.value == nullptr && result.failure == expected.failure);
    }
    dropped = expected.dropped;
    ZVK_FUZZ_CHECK((connection.stream() == nullptr) == dropped);
  }
  logLines.clear();
  return 0;
}
