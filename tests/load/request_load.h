// The game's side of the load, through the library's exports only.
//
// Game threads each make a run of requests, cycling through the kinds of
// RequestKind (each thread starting at a different kind). A thread waits for
// the message of each request that has one before it makes the next, as a
// game that waits for an answer does; an app event it does not wait for
// (its answer pops as NULL, which cannot be told from an empty queue). One
// more thread pops every message, as a game's main loop does, checks it
// against the request whose id it carries and frees it.
//
// At the end the game asks the host (FastAnswers' question) until the host
// has answered every app event, then pops for a moment longer to catch late
// or repeated messages.
//
// Thread rule: RunRequestLoad runs on one thread at a time, in a process
// whose library is initialised and connected to a host serving FastAnswers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/load/request_kinds.h"

namespace ZVK::Load {

struct LoadOptions {
  int threads = 16;
  int requestsPerThread = 10000;
  // How long a thread waits for one message before it counts it as missing.
  int messageTimeoutMs = 60000;
};

struct LoadOutcome {
  std::array<std::uint64_t, kRequestKindCount> made{};  // calls, by kind
  std::uint64_t zeroIds = 0;                            // calls that returned 0
  std::uint64_t repeatedIds = 0;              // calls that returned an id already returned
  std::uint64_t delivered = 0;                // messages that answered a request with a message
  std::uint64_t missing = 0;                  // such requests whose message never popped
  std::uint64_t repeated = 0;                 // second and later messages for one id
  std::uint64_t unmatched = 0;                // messages whose id no call returned
  std::uint64_t wrongType = 0;                // messages of another type than their request's
                                              // (an app event's id on a message included)
  std::uint64_t wrongRecord = 0;              // records that do not hold their own request's
                                              // marker, or that report an error
  std::uint64_t hostAppEvents = 0;            // app events answered, as the host said last
  bool appEventsConfirmed = false;            // the host said it answered all app events
  double seconds = 0;                         // from the first call until every thread ended
  std::vector<double> callToPopMicroseconds;  // one per delivered message
};

LoadOutcome RunRequestLoad(const LoadOptions& options);

// The value at fraction `q` (0 to 1) of `samples`, sorted in place; 0 when
// empty.
double Percentile(std::vector<double>& samples, double q);

// The outcome as "key=value" lines: made_<kind>, the counters, seconds,
// requests_per_second, p50_us, p99_us and max_us.
std::string DescribeOutcome(LoadOutcome outcome);

}  // namespace ZVK::Load
