/*
 * Runs the mixed load and checks that each request got its one message with the right content.
 * Game threads make a request, register its id and wait for the message, while a single popping
 * thread copies what it needs from each message, frees it and reports it to the Registry. The
 * Registry joins the two sides by request id, under one mutex, in whichever order they arrive.
 * After the threads, the host is asked how many app events it has answered, since those bring no
 * message of their own. Judge turns the entries into counts last, when popping is over.
 */
#include "tests/load/request_load.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "client/zvk_platform.h"

namespace ZVK::Load {
namespace {

using Clock = std::chrono::steady_clock;

// What the popping thread saw in one message.
struct Observed {
  std::int32_t type = 0;
  std::string marker;  // the record's field that answers the request's marker
  bool error = true;   // no record, or the record reports an error
  Clock::time_point at;
};

// One request id, as its call and its messages saw it.
struct Entry {
  bool called = false;  // a call returned this id
  RequestKind kind = RequestKind::kLogin;
  bool question = false;  // the question to the host, not part of the load
  std::string marker;     // what the record must hold
  Clock::time_point calledAt;
  int thread = 0;
  int pops = 0;  // messages that carried this id
  Observed first;
};

// Every id of the run. The calling threads register their ids and wait; the
// popping thread records messages, which may come before their call has
// registered its id.
class Registry {
 public:
  explicit Registry(int waiters) : wakeUps_(static_cast<size_t>(waiters)) {}

  // False when a call returned this id before.
  bool Register(zvkRequestId id, const Entry& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Finds the entry that Popped made if the message came before its call got here; otherwise it
    // makes a new one.
    Entry& entry = entries_[id];
    // The first registration stays as it is, so a repeated id does not overwrite what the earlier
    // call expects.
    if (entry.called) return false;
    // `call` comes with no pops and an empty message, so what Popped recorded is set aside before
    // the assignment and put back after it. Without that, WaitForMessage would wait for a message
    // that has already gone by.
    const int pops = entry.pops;
    Observed first = std::move(entry.first);
    entry = call;
    entry.called = true;
    entry.pops = pops;
    entry.first = std::move(first);
    return true;
  }

  // Waits until a message with this id has popped; false after `timeoutMs`.
  bool WaitForMessage(zvkRequestId id, int thread, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before the first sleep, so a message that popped before the wait
    // began returns at once. `thread` must be below the number of waiters given to the
    // constructor.
    return wakeUps_[static_cast<size_t>(thread)].wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [&] { return entries_[id].pops > 0; });
  }

  void Popped(zvkRequestId id, Observed observed) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& entry = entries_[id];
    // Only the first message is kept for judging; later ones with the same id just raise the
    // count.
    if (entry.pops++ == 0) entry.first = std::move(observed);
    // Before registration the entry does not know its thread, and nobody waits for it yet. The
    // waiter misses nothing, because it tests the count under this same mutex.
    if (entry.called) wakeUps_[static_cast<size_t>(entry.thread)].notify_all();
  }

  // The first message's marker for `id` (the question's answer).
  std::string MarkerOf(zvkRequestId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_[id].first.marker;
  }

  // Sorts every id into the outcome's counts. Call it once the last message has been recorded,
  // since a message still to come would leave its id counted as missing.
  void Judge(LoadOutcome& outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [id, entry] : entries_) {
      // Three messages for one id add 2 here, and the id is still judged below by its first
      // message.
      if (entry.pops > 1) outcome.repeated += static_cast<std::uint64_t>(entry.pops - 1);
      if (!entry.called) {
        // Counts ids and not messages: an id that no call returned adds one here, however often it
        // popped.
        if (entry.pops > 0) ++outcome.unmatched;
        continue;
      }
      const std::int32_t expectedType = entry.question ? 1 : MessageTypeOf(entry.kind);
      if (entry.pops == 0) {
        // An app event expects no message, and an unanswered question already shows in the app
        // events not being confirmed, so neither is counted as missing.
        if (expectedType != 0 && !entry.question) ++outcome.missing;
        continue;
      }
      if (entry.first.type != expectedType) {
        ++outcome.wrongType;
        continue;
      }
      if (entry.question) continue;
      // A message of the wrong type never gets this far, while one with a wrong record does:
      // wrongRecord is a part of delivered, and wrongType is not.
      ++outcome.delivered;
      if (entry.first.error || entry.first.marker != entry.marker) ++outcome.wrongRecord;
      outcome.callToPopMicroseconds.push_back(
          std::chrono::duration<double, std::micro>(entry.first.at - entry.calledAt).count());
    }
  }

 private:
  std::mutex mutex_;
  std::unordered_map<zvkRequestId, Entry> entries_;
  std::vector<std::condition_variable> wakeUps_;  // one per calling thread
};

// Reads a text through any of the library's getters that take a record, a buffer and its size:
// once without a buffer for the length, once to fill it. The extra byte is for the terminator and
// is cut off again.
template <typename Record, typename Copy>
std::string TextOf(const Record* record, Copy copy) {
  const size_t length = copy(record, nullptr, 0);
  std::string text(length + 1, '\0');
  copy(record, text.data(), text.size());
  text.resize(length);
  return text;
}

// Copies out what Judge needs, so that the caller can free the message straight afterwards. The
// field chosen as marker differs by type and has to be the one for which Call sets the expected
// text.
Observed Observe(const zvkMessage* message) {
  Observed seen;
  // Stamped before the fields are read, so that reading them does not add to the measured delay.
  seen.at = Clock::now();
  seen.type = zvk_Message_GetType(message);
  const void* record = nullptr;
  switch (seen.type) {
    case 1: {
      const zvkAccessToken* token = zvk_Message_AccessToken(message);
      seen.marker = TextOf(token, zvk_AccessToken_GetTokenString);
      record = token;
      break;
    }
    case 2: {
      const zvkFeedShare* share = zvk_Message_FeedShare(message);
      seen.marker = std::to_string(zvk_FeedShare_GetPostID(share));
      record = share;
      break;
    }
    case 3: {
      const zvkPurchase* purchase = zvk_Message_Purchase(message);
      seen.marker = TextOf(purchase, zvk_Purchase_GetProductId);
      record = purchase;
      break;
    }
    case 5: {
      const zvkAppRequest* request = zvk_Message_AppRequest(message);
      seen.marker = TextOf(request, zvk_AppRequest_GetRequestObjectId);
      record = request;
      break;
    }
    case 6: {
      const zvkEmberAccessToken* token = zvk_Message_EmberAccessToken(message);
      seen.marker = TextOf(token, zvk_EmberAccessToken_GetTokenString);
      record = token;
      break;
    }
    default:
      break;
  }
  // A type without a case above leaves the record null and so counts as an error.
  seen.error = record == nullptr || zvk_Error_IsResponseError(record);
  return seen;
}

// Makes one request of `kind` carrying `marker` where the kind has a field
// for it; returns the call's id and what the record must hold.
zvkRequestId Call(RequestKind kind, const std::string& marker, std::string* expected) {
  switch (kind) {
    case RequestKind::kLogin:
      *expected = LoginToken();
      // A login has no field for the marker, so its message is checked against the one token that
      // all plain logins of the load share; the same goes for the Ember token.
      return zvk_Login();
    case RequestKind::kFeedShare:
      *expected = marker;
      return zvk_FeedShare(marker.c_str(), "https://example.invalid/load", nullptr, nullptr,
                           nullptr, nullptr, nullptr);
    case RequestKind::kPurchase:
      *expected = marker;
      return zvk_PurchaseIAP(marker.c_str(), 1, 0, 0, nullptr, nullptr, nullptr);
    case RequestKind::kAppRequest:
      *expected = marker;
      return zvk_AppRequest("load", nullptr, marker.c_str(), "2", nullptr, nullptr, 0, nullptr,
                            nullptr);
    case RequestKind::kEmberToken:
      *expected = EmberToken();
      return zvk_FetchEmberAccessToken();
    case RequestKind::kAppEvent:
      // No message is expected, so there is no text to compare with.
      expected->clear();
      return zvk_LogAppEvent("load_event", nullptr);
  }
  return 0;
}

}  // namespace

// Starts the popping thread, lets the game threads run to their end, confirms the app events,
// drains the queue and judges. The steps depend on this order: the questions need the popping
// thread alive, and Judge needs it gone.
LoadOutcome RunRequestLoad(const LoadOptions& options) {
  LoadOutcome outcome;
  const int questionThread = options.threads;
  // One waiter more than there are game threads: the questions at the end wait under the index
  // after the last thread's.
  Registry registry(options.threads + 1);

  std::atomic<bool> stopPopping{false};
  std::thread popper([&] {
    while (!stopPopping.load()) {
      zvkMessage* message = zvk_PopMessage();
      if (message == nullptr) {
        std::this_thread::yield();
        continue;
      }
      Observed seen = Observe(message);
      // The id has to be read before the message is freed, and `seen` holds copies only.
      const zvkRequestId id = zvk_Message_GetRequestID(message);
      zvk_FreeMessage(message);
      registry.Popped(id, std::move(seen));
    }
  });

  // One row per thread, written by that thread alone and added up after the joins, so the counts
  // need no atomics.
  std::vector<std::array<std::uint64_t, kRequestKindCount>> made(
      static_cast<size_t>(options.threads));
  std::atomic<std::uint64_t> zeroIds{0};
  std::atomic<std::uint64_t> repeatedIds{0};
  std::atomic<bool> go{false};
  std::atomic<bool> anyMissing{false};
  std::vector<std::thread> game;
  for (int t = 0; t < options.threads; ++t) {
    game.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < options.requestsPerThread; ++i) {
        const RequestKind kind = KindAt(t, i);
        // Each thread has its own range of numbers, so no two requests share a marker: with 10000
        // requests per thread, thread 0 uses 1 to 10000 and thread 1 starts at 10001.
        const std::string marker =
            std::to_string(static_cast<std::uint64_t>(t) * options.requestsPerThread + i + 1);
        Entry call;
        call.kind = kind;
        call.thread = t;
        // Taken before the call, so that the delay up to the pop includes the time spent in the
        // call itself.
        call.calledAt = Clock::now();
        const zvkRequestId id = Call(kind, marker, &call.marker);
        // Counted whatever the call returns, so `made` also includes the calls that gave 0 or a
        // repeated id.
        ++made[static_cast<size_t>(t)][static_cast<int>(kind)];
        if (id == 0) {
          ++zeroIds;
          continue;
        }
        // The id is known only once the call has returned, and by then the popping thread may have
        // recorded its message; Register accepts either order.
        if (!registry.Register(id, call)) {
          ++repeatedIds;
          continue;
        }
        // App events go on without waiting; the questions to the host account for them later.
        if (MessageTypeOf(kind) == 0) continue;
        // Once one message is missing the run has failed: the rest only
        // count what else is missing, without the full wait each.
        if (!registry.WaitForMessage(id, t, anyMissing.load() ? 100 : options.messageTimeoutMs)) {
          // Shared by all game threads, so one missing message shortens the later waits of each of
          // them.
          anyMissing.store(true);
        }
      }
    });
  }
  const Clock::time_point start = Clock::now();
  go.store(true);
  for (std::thread& thread : game) thread.join();
  // Covers the waits for messages as well as the calls, but not the questions and the drain that
  // follow.
  outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (const auto& counts : made) {
    for (int k = 0; k < kRequestKindCount; ++k) outcome.made[k] += counts[k];
  }
  outcome.zeroIds = zeroIds.load();
  outcome.repeatedIds = repeatedIds.load();

  // Ask the host until it has answered every app event.
  const std::uint64_t appEvents = outcome.made[static_cast<int>(RequestKind::kAppEvent)];
  // Limits when a new question may start; one asked just before it still gets its own full wait.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(options.messageTimeoutMs);
  while (Clock::now() < deadline) {
    const zvkLoginScope publishActions = 3;
    Entry question;
    question.question = true;
    question.thread = questionThread;
    question.calledAt = Clock::now();
    const zvkRequestId id = zvk_Login_WithScopes(1, &publishActions);
    // Each way out of the loop other than a high enough count leaves appEventsConfirmed untouched.
    if (id == 0 || !registry.Register(id, question)) break;
    if (!registry.WaitForMessage(id, questionThread, options.messageTimeoutMs)) break;
    const std::string token = registry.MarkerOf(id);
    // sizeof counts the terminator too, hence 12 - 1 = 11 characters: from "app-events=42" the
    // substr below leaves "42".
    const size_t prefix = sizeof(kAppEventsAnsweredPrefix) - 1;
    if (token.compare(0, prefix, kAppEventsAnsweredPrefix) != 0) break;
    outcome.hostAppEvents = std::stoull(token.substr(prefix));
    if (outcome.hostAppEvents >= appEvents) {
      outcome.appEventsConfirmed = true;
      break;
    }
    // The host was still behind, so it gets a short pause before the next question.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  // A moment longer for late or repeated messages, then whatever is left.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stopPopping.store(true);
  popper.join();
  // With the popping thread joined, this thread is the only one left to pop; what it finds must be
  // recorded before Judge runs.
  while (zvkMessage* message = zvk_PopMessage()) {
    Observed seen = Observe(message);
    const zvkRequestId id = zvk_Message_GetRequestID(message);
    zvk_FreeMessage(message);
    registry.Popped(id, std::move(seen));
  }
  registry.Judge(outcome);
  return outcome;
}

// The smallest sample that at least the share `q` of all samples does not exceed; 0 when there are
// none. Sorts the caller's vector in place.
double Percentile(std::vector<double>& samples, double q) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // Five samples at q = 0.5 give 2.5, rounded up to rank 3 and so index 2, the middle one. q = 1.0
  // gives the largest, and the bounds below keep the index within the vector for other values of
  // `q`.
  const double rank = std::ceil(q * static_cast<double>(samples.size()));
  const size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
  return samples[std::min(index, samples.size() - 1)];
}

// Takes its own copy of the outcome because Percentile reorders the samples.
std::string DescribeOutcome(LoadOutcome outcome) {
  std::ostringstream out;
  std::uint64_t total = 0;
  for (int k = 0; k < kRequestKindCount; ++k) {
    out << "made_" << RequestKindName(static_cast<RequestKind>(k)) << '=' << outcome.made[k]
        << '\n';
    total += outcome.made[k];
  }
  out << "made=" << total << '\n'
      << "zero_ids=" << outcome.zeroIds << '\n'
      << "repeated_ids=" << outcome.repeatedIds << '\n'
      << "delivered=" << outcome.delivered << '\n'
      << "missing=" << outcome.missing << '\n'
      << "repeated=" << outcome.repeated << '\n'
      << "unmatched=" << outcome.unmatched << '\n'
      << "wrong_type=" << outcome.wrongType << '\n'
      << "wrong_record=" << outcome.wrongRecord << '\n'
      << "host_app_events=" << outcome.hostAppEvents << '\n'
      << "app_events_confirmed=" << (outcome.appEventsConfirmed ? 1 : 0) << '\n';
  char figures[256];
  // A run that took no measurable time reports a rate of 0 instead of dividing by zero.
  std::snprintf(figures, sizeof(figures),
                "seconds=%.3f\nrequests_per_second=%.0f\np50_us=%.1f\np99_us=%.1f\nmax_us=%.1f\n",
                outcome.seconds, outcome.seconds > 0 ? total / outcome.seconds : 0.0,
                Percentile(outcome.callToPopMicroseconds, 0.5),
                Percentile(outcome.callToPopMicroseconds, 0.99),
                Percentile(outcome.callToPopMicroseconds, 1.0));
  out << figures;
  return out.str();
}

}  // namespace ZVK::Load
