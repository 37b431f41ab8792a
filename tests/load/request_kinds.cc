/*
 * Works out the load's mix from thread and index alone, so that a run and its plan agree without
 * sharing any state: both ask KindAt.
 */
#include "tests/load/request_kinds.h"

namespace ZVK::Load {

const char* RequestKindName(RequestKind kind) {
  switch (kind) {
    case RequestKind::kLogin:
      return "login";
    case RequestKind::kFeedShare:
      return "feed_share";
    case RequestKind::kPurchase:
      return "purchase";
    case RequestKind::kAppRequest:
      return "app_request";
    case RequestKind::kEmberToken:
      return "ember_token";
    case RequestKind::kAppEvent:
      return "app_event";
  }
  return "?";
}

std::int32_t MessageTypeOf(RequestKind kind) {
  switch (kind) {
    case RequestKind::kLogin:
      return 1;
    case RequestKind::kFeedShare:
      return 2;
    case RequestKind::kPurchase:
      return 3;
    case RequestKind::kAppRequest:
      return 5;
    case RequestKind::kEmberToken:
      return 6;
    case RequestKind::kAppEvent:
      return 0;
  }
  return 0;
}

// A token of the length that platform tokens have (some hundred bytes).
const std::string& LoginToken() {
  // Built once, on the first call, and kept until the program ends, so the reference stays valid;
  // 11 characters and 109 more make 120.
  static const std::string token = "load-token-" + std::string(109, 'k');
  return token;
}

const std::string& EmberToken() {
  static const std::string token = "ember-token-" + std::string(52, 'e');
  return token;
}

RequestKind KindAt(int thread, int index) {
  // Request 5 of thread 2 is (2 + 5) % 6 = 1, a feed share. The cast relies on the enumerators
  // running from 0 to kRequestKindCount - 1 without a gap.
  return static_cast<RequestKind>((thread + index) % kRequestKindCount);
}

std::array<std::uint64_t, kRequestKindCount> PlannedRequests(int threads, int requestsPerThread) {
  std::array<std::uint64_t, kRequestKindCount> planned{};
  for (int t = 0; t < threads; ++t) {
    // Two threads of 8 requests each give 3, 4, 3, 2, 2 and 2 in the order of the kinds, 16 in
    // all.
    for (int i = 0; i < requestsPerThread; ++i) ++planned[static_cast<int>(KindAt(t, i))];
  }
  return planned;
}

}  // namespace ZVK::Load
