// The opaque handles of the export interface are the records (and the form
// data) themselves; these convert between the two. Every record begins with its ResponseBase
// (single, non-virtual inheritance), so any record handle is also a valid
// ResponseBase for the zvk_Error_* exports.
#pragma once

#include "client/base/form_data.h"
#include "client/results/access_token.h"
#include "client/results/app_request.h"
#include "client/results/ember_access_token.h"
#include "client/results/feed_share.h"
#include "client/results/purchase.h"
#include "client/zvk_platform.h"

namespace ZVK::Platform {

inline const AccessToken* Unwrap(const zvkAccessToken* h) {
  return reinterpret_cast<const AccessToken*>(h);
}
inline const FeedShare* Unwrap(const zvkFeedShare* h) {
  return reinterpret_cast<const FeedShare*>(h);
}
inline const Purchase* Unwrap(const zvkPurchase* h) { return reinterpret_cast<const Purchase*>(h); }
inline AppRequest* Unwrap(zvkAppRequest* h) { return reinterpret_cast<AppRequest*>(h); }
inline const AppRequest* Unwrap(const zvkAppRequest* h) {
  return reinterpret_cast<const AppRequest*>(h);
}
inline const EmberAccessToken* Unwrap(const zvkEmberAccessToken* h) {
  return reinterpret_cast<const EmberAccessToken*>(h);
}
inline FormData* Unwrap(zvkFormData* h) { return reinterpret_cast<FormData*>(h); }
inline const FormData* Unwrap(const zvkFormData* h) { return reinterpret_cast<const FormData*>(h); }
inline const ResponseBase* UnwrapAnyRecord(const void* h) {
  return static_cast<const ResponseBase*>(h);
}

inline const zvkAccessToken* Wrap(const AccessToken* r) {
  return reinterpret_cast<const zvkAccessToken*>(r);
}
inline const zvkFeedShare* Wrap(const FeedShare* r) {
  return reinterpret_cast<const zvkFeedShare*>(r);
}
inline const zvkPurchase* Wrap(const Purchase* r) {
  return reinterpret_cast<const zvkPurchase*>(r);
}
inline zvkAppRequest* Wrap(AppRequest* r) { return reinterpret_cast<zvkAppRequest*>(r); }
inline zvkFormData* Wrap(FormData* f) { return reinterpret_cast<zvkFormData*>(f); }
inline const zvkEmberAccessToken* Wrap(const EmberAccessToken* r) {
  return reinterpret_cast<const zvkEmberAccessToken*>(r);
}

}  // namespace ZVK::Platform
