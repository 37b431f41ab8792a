// The one scripted pipe of the exchange tests and the answer-assembly
// fuzzer: a pipe client whose reads follow a script, so that every way an
// answer can arrive (in pieces, with the pipe momentarily empty, with a
// failing check of what waits, with a failing read) runs without a host.
//
// Each step delivers its bytes in one read (the pipe then reports
// `waitingAfter` bytes waiting, or cannot tell when `checkFails`), or fails
// like a pipe that the host closed; `repeat` delivers the same read that many
// times. Past the end of the script every read fails. Writes are recorded,
// or fail when asked.
//
// Thread rule: one exchange at a time, as the connection uses a pipe.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "os/named_pipe.h"
#include "os/system_error_codes.h"

namespace ZVK::Testing {

struct PipeStep {
  std::string bytes;               // what the read delivers (at most the read's size)
  std::uint32_t waitingAfter = 0;  // what the pipe reports waiting after it
  bool checkFails = false;         // the check of what waits fails after it
  bool fails = false;              // the read fails
  std::uint32_t repeat = 1;        // the same read this many times
};

// What the pipe saw.
struct PipeRecord {
  std::vector<std::string> writes;
  std::vector<std::chrono::steady_clock::time_point> readTimes;
  size_t reads() const { return readTimes.size(); }
};

class ScriptedPipe : public Os::PipeClient {
 public:
  // `waitingBefore` bytes are reported waiting before the first read.
  ScriptedPipe(std::deque<PipeStep> script, PipeRecord* record, std::uint32_t waitingBefore = 0,
               bool writeFails = false)
      : script_(std::move(script)),
        record_(record),
        waiting_(waitingBefore),
        writeFails_(writeFails) {}

  bool Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead,
            std::uint32_t* error) override {
    record_->readTimes.push_back(std::chrono::steady_clock::now());
    if (script_.empty() || script_.front().fails) {
      if (!script_.empty()) script_.pop_front();
      *error = Os::kErrorBrokenPipe;
      return false;
    }
    PipeStep& step = script_.front();
    if (step.bytes.size() > size) {
      // A fault of the script, not of the code under test.
      std::fprintf(stderr, "scripted pipe: a step of %zu bytes for a read of %u\n",
                   step.bytes.size(), static_cast<unsigned>(size));
      std::abort();
    }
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
             std::uint32_t* error) override {
    if (writeFails_) {
      *error = Os::kErrorNoData;
      return false;
    }
    record_->writes.emplace_back(static_cast<const char*>(buffer), count);
    *written = count;
    return true;
  }

 private:
  std::deque<PipeStep> script_;
  PipeRecord* record_;
  std::uint32_t waiting_;
  bool writeFails_;
  bool checkFails_ = false;
};

}  // namespace ZVK::Testing
