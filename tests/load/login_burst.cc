/*
 * Drives zvk_Login from one or more threads and turns the messages that come back into counts and
 * timings. In a burst, the calling threads and one popping thread run side by side: the popping
 * thread alone writes the pop count, the order count and the latest login, the callers write one
 * slot each, and the totals are formed after the joins. Pairs run on the caller's own thread, one
 * pair dealt with before the next starts. Both take their messages through PopLogin, which copies
 * a login out before it frees the message.
 */
#include "tests/load/login_burst.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

#include "client/zvk_platform.h"
#include "tests/load/request_load.h"

namespace ZVK::Load {
namespace {

using Clock = std::chrono::steady_clock;

std::string TokenOf(const zvkAccessToken* token) {
  // The first call has no buffer and only asks for the length; the second fills a buffer one
  // longer, for the terminator, which the resize cuts off again.
  const size_t length = zvk_AccessToken_GetTokenString(token, nullptr, 0);
  std::string text(length + 1, '\0');
  zvk_AccessToken_GetTokenString(token, text.data(), text.size());
  text.resize(length);
  return text;
}

std::string ActiveToken() {
  const zvkAccessToken* active = zvk_AccessToken_GetActiveAccessToken();
  return active == nullptr ? std::string() : TokenOf(active);
}

// What a login message holds: its request id, the host's number of its
// answer (the user id) and its token.
struct Login {
  zvkRequestId requestId = 0;
  std::uint64_t answer = 0;
  std::string token;
};

// Pops the next message, waiting up to `timeoutMs` (polling as a game loop
// does); false when none came. Messages that are no login's are freed and
// skipped.
bool PopLogin(Login* login, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (zvkMessage* message = zvk_PopMessage()) {
      const zvkAccessToken* token = zvk_Message_AccessToken(message);
      if (token != nullptr) {
        login->requestId = zvk_Message_GetRequestID(message);
        login->answer = zvk_AccessToken_GetUserID(token);
        login->token = TokenOf(token);
      }
      // What the caller needs is in `login` by now; below, the pointer only tells whether the
      // message was a login's.
      zvk_FreeMessage(message);
      if (token != nullptr) return true;
      continue;
    }
    // Checked only when the queue is empty, so a message that is already waiting is taken even
    // after the deadline.
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

BurstOutcome RunLoginBurst(const BurstOptions& options) {
  BurstOutcome outcome;
  const std::uint64_t expected = static_cast<std::uint64_t>(options.threads) *
                                 static_cast<std::uint64_t>(options.loginsPerThread);
  struct Calls {
    std::uint64_t made = 0;
    std::uint64_t zeroIds = 0;
    std::vector<double> microseconds;  // one per call
    Clock::time_point lastReturn;
  };
  std::vector<Calls> calls(static_cast<size_t>(options.threads));
  std::atomic<bool> go{false};

  // The popping thread starts first and waits for the first message.
  Clock::time_point lastPop;
  Login latest;
  std::thread popper([&] {
    std::uint64_t previous = 0;
    Login login;
    while (outcome.popped < expected && PopLogin(&login, options.messageTimeoutMs)) {
      lastPop = Clock::now();
      ++outcome.popped;
      // Compares with the message just before, not with the highest so far: answers that pop as 1,
      // 4, 2, 3 count once, for the 2.
      if (login.answer < previous) ++outcome.outOfOrder;
      previous = login.answer;
      // Goes by request id and not by pop order, so a late message of an earlier login does not
      // replace the latest one.
      if (login.requestId > latest.requestId) latest = login;
    }
  });

  std::vector<std::thread> game;
  for (int t = 0; t < options.threads; ++t) {
    game.emplace_back([&, t] {
      // Each thread writes only its own slot, and the vector keeps its size while they run, so no
      // lock is needed; the main thread reads the slots after the joins.
      Calls& mine = calls[static_cast<size_t>(t)];
      // Reserved before the start signal, so that growing the vector does not fall between the
      // calls.
      mine.microseconds.reserve(static_cast<size_t>(options.loginsPerThread));
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < options.loginsPerThread; ++i) {
        const Clock::time_point before = Clock::now();
        const zvkRequestId id = zvk_Login();
        const Clock::time_point after = Clock::now();
        mine.microseconds.push_back(
            std::chrono::duration<double, std::micro>(after - before).count());
        mine.lastReturn = after;
        ++(id == 0 ? mine.zeroIds : mine.made);
      }
    });
  }
  // Taken before the threads are let go, so that no call starts earlier than the moment both
  // durations count from.
  const Clock::time_point first = Clock::now();
  go.store(true);
  for (std::thread& thread : game) thread.join();
  // The popping thread ends once it has every expected message or a wait times out. A call that
  // returned 0 still counts as expected, so if it brings no message the join takes one full
  // timeout longer.
  popper.join();

  std::vector<double> all;
  double sum = 0;
  Clock::time_point lastReturn = first;
  for (const Calls& mine : calls) {
    outcome.made += mine.made;
    outcome.zeroIds += mine.zeroIds;
    for (const double microseconds : mine.microseconds) sum += microseconds;
    all.insert(all.end(), mine.microseconds.begin(), mine.microseconds.end());
    lastReturn = std::max(lastReturn, mine.lastReturn);
  }
  outcome.callMeanMicroseconds = all.empty() ? 0 : sum / static_cast<double>(all.size());
  outcome.callP99Microseconds = Percentile(all, 0.99);
  outcome.callMaxMicroseconds = Percentile(all, 1.0);
  outcome.callSeconds = Seconds(lastReturn - first);
  // When nothing popped, lastPop is still the clock's epoch; taking the later of the two makes the
  // duration 0.
  outcome.popSeconds = Seconds(std::max(lastPop, first) - first);
  // ActiveToken gives an empty string when no token is active, so without the first test a burst
  // that popped no login would compare two empty strings and pass.
  outcome.latestTokenActive = !latest.token.empty() && ActiveToken() == latest.token;
  return outcome;
}

PairsOutcome RunLoginPairs(int pairs, int messageTimeoutMs) {
  PairsOutcome outcome;
  for (int pair = 0; pair < pairs; ++pair) {
    ++outcome.pairs;
    const zvkRequestId earlier = zvk_Login();
    const zvkRequestId later = zvk_Login();
    Login popped[2];
    if (!PopLogin(&popped[0], messageTimeoutMs) || !PopLogin(&popped[1], messageTimeoutMs)) {
      ++outcome.missing;
      continue;
    }
    // Matched by id, so the pair may pop in either order: with ids 7 and 8 popped as 8, 7, `first`
    // is popped[1] and `second` is popped[0]. If 7 and 9 popped instead, `second` would hold 9,
    // and the check below counts the pair as missing.
    const Login& first = popped[0].requestId == earlier ? popped[0] : popped[1];
    const Login& second = popped[0].requestId == later ? popped[0] : popped[1];
    if (first.requestId != earlier || second.requestId != later) {
      ++outcome.missing;
      continue;
    }
    const std::string active = ActiveToken();
    // A pair whose later token is active adds to none of the counts except `pairs`.
    if (active == first.token) {
      ++outcome.earlierActive;
    } else if (active != second.token) {
      ++outcome.otherActive;
    }
  }
  return outcome;
}

std::string DescribeBurst(const BurstOutcome& outcome) {
  std::ostringstream out;
  out << "made=" << outcome.made << '\n'
      << "zero_ids=" << outcome.zeroIds << '\n'
      << "popped=" << outcome.popped << '\n'
      << "out_of_order=" << outcome.outOfOrder << '\n'
      << "latest_token_active=" << (outcome.latestTokenActive ? 1 : 0) << '\n';
  char figures[256];
  std::snprintf(figures, sizeof(figures),
                "call_seconds=%.6f\npop_seconds=%.6f\ncall_mean_us=%.3f\ncall_p99_us=%.3f\n"
                "call_max_us=%.1f\n",
                outcome.callSeconds, outcome.popSeconds, outcome.callMeanMicroseconds,
                outcome.callP99Microseconds, outcome.callMaxMicroseconds);
  out << figures;
  return out.str();
}

std::string DescribePairs(const PairsOutcome& outcome) {
  std::ostringstream out;
  out << "pairs=" << outcome.pairs << '\n'
      << "earlier_active=" << outcome.earlierActive << '\n'
      << "other_active=" << outcome.otherActive << '\n'
      << "missing_pairs=" << outcome.missing << '\n';
  return out.str();
}

}  // namespace ZVK::Load
