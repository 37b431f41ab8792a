// The game's side of the login bursts and pairs, through the library's
// exports only, in a process whose library is initialised and connected to
// a host serving NumberedLogins (numbered_logins.h).
//
// A burst: game threads each make a run of logins back to back, without
// waiting for answers, while one more thread pops every message, as a
// game's main loop does. It times each call (how long a game thread spends
// in zvk_Login, however many requests are queued) and the whole burst until
// the last message popped, and checks that the messages popped in the order
// their answers were written (the host numbers them) and that the latest
// login's token (the one of the highest request id) ended up active.
//
// Pairs: two logins back to back, then a wait for both messages; after each
// pair, the second login's token must be the active one.
//
// Thread rule: each function runs on one thread at a time.
#pragma once

#include <cstdint>
#include <string>

namespace ZVK::Load {

struct BurstOptions {
  int threads = 1;
  int loginsPerThread = 12000;
  // How long the popping thread waits for the next message before it gives up.
  int messageTimeoutMs = 60000;
};

struct BurstOutcome {
  std::uint64_t made = 0;        // calls that returned an id
  std::uint64_t zeroIds = 0;     // calls that returned 0
  std::uint64_t popped = 0;      // login messages popped
  std::uint64_t outOfOrder = 0;  // messages that popped right after one of a later answer
  bool latestTokenActive = false;
  double callSeconds = 0;           // from the first call until the last call returned
  double popSeconds = 0;            // from the first call until the last message popped
  double callMeanMicroseconds = 0;  // the time a game thread spent in one call
  double callP99Microseconds = 0;
  double callMaxMicroseconds = 0;
};

BurstOutcome RunLoginBurst(const BurstOptions& options);

struct PairsOutcome {
  int pairs = 0;
  int earlierActive = 0;  // pairs after which the first login's token was the active one
  int otherActive = 0;    // pairs after which neither login's token was
  int missing = 0;        // pairs whose two messages did not both pop in time
};

PairsOutcome RunLoginPairs(int pairs, int messageTimeoutMs);

// The outcomes as "key=value" lines.
std::string DescribeBurst(const BurstOutcome& outcome);
std::string DescribePairs(const PairsOutcome& outcome);

}  // namespace ZVK::Load
