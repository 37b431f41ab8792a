#include "tools/zvk_host/request_kinds.h"

namespace ZVK::Host {

const std::vector<RequestKind>& RequestKinds() {
  static const std::vector<RequestKind> kinds = {
      {"login", "LoginRequest", "LoginResponse", 1},
      {"feed_share", "FeedShareRequest", "FeedShareResponse", 2},
      {"purchase", "PayRequest", "PayResponse", 3},
      {"pay_premium", "PayPremiumRequest", "PayPremiumResponse", 3},
      {"app_request", "AppRequestRequest", "AppRequestResponse", 5},
      {"app_request_send", "AppRequestSendRequest", "AppRequestSendResponse", 5},
      {"app_event", "AppEventRequest", "AppEventResponse", 0},
      {"ember_token", "FetchEmberAccessTokenRequest", "FetchEmberAccessTokenResponse", 6},
  };
  return kinds;
}

const RequestKind* FindKindByDocument(const std::string& outerElement) {
  for (const RequestKind& kind : RequestKinds()) {
    if (outerElement == kind.document) return &kind;
  }
  return nullptr;
}

const RequestKind* FindKindByKey(const std::string& key) {
  for (const RequestKind& kind : RequestKinds()) {
    if (key == kind.key) return &kind;
  }
  return nullptr;
}

std::string KindKeyList() {
  std::string list;
  for (const RequestKind& kind : RequestKinds()) {
    if (!list.empty()) list += ", ";
    list += kind.key;
  }
  return list;
}

}  // namespace ZVK::Host
