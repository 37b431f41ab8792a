// The development host's serving loop: on a thread of its own it waits for
// the game on the pipe, reads each request, answers it with the built-in
// answer as the scenario changes it (or waits, closes the pipe, or never
// answers), and reports every step. After a close it waits for the game to
// connect again.
//
// Thread rule: Start, WaitUntilGameLeaves and Stop are called by one thread
// (the program's main thread); the serving runs on the thread Start makes.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "tools/platform_host/platform_host.h"
#include "tools/zvk_host/builtin_answers.h"
#include "tools/zvk_host/scenario.h"
#include "tools/zvk_host/session_report.h"

namespace ZVK::Host {

// The answer document the host writes for `kind` when `request` came and
// `scripted` (null: none) applies: the built-in elements, changed by the
// scripted answer's elements, with "Cancelled" and "Error" added when asked.
Elements AnswerElements(BuiltInAnswers& builtIn, const RequestKind& kind, const Elements& request,
                        const ScriptedAnswer* scripted);

class DevHost {
 public:
  // Every reference must outlive the DevHost.
  DevHost(PlatformHost& host, const Scenario& scenario, SessionReport& report,
          BuiltInAnswers::Clock clock = nullptr);
  ~DevHost();
  DevHost(const DevHost&) = delete;
  DevHost& operator=(const DevHost&) = delete;

  // Starts serving.
  void Start();

  // Returns once a game that had connected has closed its end (the host's
  // own closes do not count), or Stop ran.
  void WaitUntilGameLeaves();

  // Ends the serving: pending waits and delays end at once, the thread is
  // joined. Idempotent.
  void Stop();

 private:
  void Serve();
  void ServeGame();
  // Sleeps `ms`; false when Stop ends the sleep.
  bool Pause(int ms);

  PlatformHost& host_;
  const Scenario& scenario_;
  SessionReport& report_;
  BuiltInAnswers builtIn_;                     // used by the serving thread only
  std::map<std::string, size_t> seenPerKind_;  // serving thread only
  int seq_ = 0;                                // serving thread only

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;  // guarded by mutex_
  bool gameLeft_ = false;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace ZVK::Host
