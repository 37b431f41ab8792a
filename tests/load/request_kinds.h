// The kinds of request that the load makes, the mix in which it makes them,
// and what the host's answers hold: shared by the game's side
// (request_load), the host's side (fast_answers) and the test that compares
// the two.
//
// Thread rule: pure functions and constants, any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ZVK::Load {

// The kinds of request that the load makes.
enum class RequestKind : int {
  kLogin,
  kFeedShare,
  kPurchase,
  kAppRequest,
  kEmberToken,
  kAppEvent,
};
inline constexpr int kRequestKindCount = 6;

// "login", "feed_share", "purchase", "app_request", "ember_token",
// "app_event".
const char* RequestKindName(RequestKind kind);

// The zvkMessageType of a kind's message; 0 for the app event, which has
// none.
std::int32_t MessageTypeOf(RequestKind kind);

// The token texts of the answers to a login and an Ember token request.
const std::string& LoginToken();
const std::string& EmberToken();

// The token of a question's answer starts with this.
inline constexpr char kAppEventsAnsweredPrefix[] = "app-events=";

// The kind of request `index` of game thread `thread`: each thread cycles
// through the kinds, starting at its own.
RequestKind KindAt(int thread, int index);

// How many requests of each kind `threads` threads of `requestsPerThread`
// requests make.
std::array<std::uint64_t, kRequestKindCount> PlannedRequests(int threads, int requestsPerThread);

}  // namespace ZVK::Load
