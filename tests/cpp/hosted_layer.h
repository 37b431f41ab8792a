// The client library initialised once in the test process (app id 1234, the
// library linked in, so that the tests may look at its queue), connected
// over a real pipe to a host of ours whose replies each test scripts: an
// answer, a close of the pipe, or an answer held back until Release.
//
// The C++ layer on top reaches the library through its C exports only, as
// in a game; the tests use the library's internals only to arrange and
// observe (the queue's size, answers pushed in an order of their choosing).
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/platform_host/platform_host.h"
#include "zvk/platform.hpp"

namespace ZVK::Testing {

class LayerHost : public ::testing::Environment {
 public:
  enum class Reply {
    kAnswer,  // write the answer
    kClose,   // close the pipe instead of answering
    kHold     // write the answer once Release is called
  };
  struct Step {
    Reply reply = Reply::kAnswer;
    std::string answer;
  };
  using Script = std::function<Step(const std::string& request)>;

  // The process's one instance, registered with GoogleTest on first use.
  static LayerHost& Get();

  void SetUp() override;
  void TearDown() override;

  // Sets how the host replies from now on, forgets the requests so far and
  // holds the next kHold replies again.
  void SetScript(Script script);
  // Answers every request with `answer`.
  void AnswerAll(const std::string& answer);
  // Holds the first request's answer (`first`) until Release; answers the
  // later ones with `rest` at once.
  void HoldFirst(const std::string& first, const std::string& rest);
  // Lets the held answers go.
  void Release();

  // The requests read since the last SetScript, in order.
  std::vector<std::string> Requests();

 private:
  void Serve();

  std::unique_ptr<Host::PlatformHost> host_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  Script script_;                      // guarded by mutex_
  std::vector<std::string> requests_;  // guarded by mutex_
  bool open_ = false;                  // guarded by mutex_: held answers may go
  bool stopping_ = false;              // guarded by mutex_
};

// Calls RunCallbacks once a millisecond until `done` holds (true) or 20 s
// have passed (false).
bool RunUntil(zvk::Platform& platform, const std::function<bool()>& done);

// Waits until the library's queue holds at least `count` entries (null ones
// too); false after 20 s.
bool WaitForQueued(std::size_t count);

// Frees every entry waiting in the library's queue.
void DrainLibraryQueue();

// Pushes into the library's queue the message that `answer` to a request of
// `type` with id `requestId` becomes, as a worker would.
void PushAnswer(zvk::MessageType type, const std::string& answer, zvk::RequestId requestId);

// Makes feed shares until one is answered, so that the next test finds the
// pipe connected (after a close, a connect may come before the host listens
// again and fail). False when none is answered within 20 s.
bool Reconnected(zvk::Platform& platform);

}  // namespace ZVK::Testing
