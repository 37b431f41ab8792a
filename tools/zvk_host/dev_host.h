// The development host's serving loop: on a thread of its own it waits for
// the game on the pipe, reads each request, answers it with the built-in
// answer as the scenario changes it (or waits, closes the pipe, or never
// answers), and reports every step. A document it does not know gets an
// error answer (AnswerToUnknownDocument); one that is too long or nested too
// deep is refused, reported and not answered. After a close it waits for the
// game to connect again.
//
// Thread rule: Start, WaitUntilGameLeaves and Stop are called by one thread
// (the program's main thread); the serving runs on the thread Start makes.
#pragma once

#include <map>
#include <string>
#include <thread>

#include "common/thread_annotations.h"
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

// What the host answers to a document it does not know: for a document
// "<XRequest>...</XRequest>",
//   <XResponse><Error>The platform host does not handle XRequest.</Error></XResponse>
// and for anything else
//   <Error>The platform host does not handle this document.</Error>
std::string AnswerToUnknownDocument(const std::string& document);

// The deepest nesting of elements that the host reads in a request; a
// deeper one is refused, as one longer than PlatformHost::kMaxRequestBytes
// is. The library's documents nest three deep.
inline constexpr std::size_t kMaxRequestDepth = 32;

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
  // Answers one request; false when the game's connection has ended.
  bool Handle(const std::string& request);
  // Sleeps `ms`; false when Stop ends the sleep.
  bool Pause(int ms);
  bool stopping();

  PlatformHost& host_;
  const Scenario& scenario_;
  SessionReport& report_;
  BuiltInAnswers builtIn_;                     // used by the serving thread only
  std::map<std::string, size_t> seenPerKind_;  // serving thread only
  int seq_ = 0;                                // serving thread only
  bool closedByScenario_ = false;              // serving thread only

  Mutex mutex_;
  CondVar changed_;
  bool stopping_ ZVK_GUARDED_BY(mutex_) = false;
  bool gameLeft_ ZVK_GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace ZVK::Host
