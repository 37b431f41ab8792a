// The feed share and app request record exports, with the send of an app
// request that the host has not sent.
#include "client/exports/copy_out_text.h"
#include "client/exports/record_handles.h"
#include "client/exports/submit_request.h"
#include "client/transport/request_documents.h"
#include "common/export_guard.h"

using namespace ZVK::Platform;

extern "C" ZVK_EXPORT zvid ZVK_CALL zvk_FeedShare_GetPostID(const zvkFeedShare* share) {
  return share == nullptr ? 0 : Unwrap(share)->postId;
}

extern "C" ZVK_EXPORT size_t ZVK_CALL
zvk_AppRequest_GetRequestObjectId(const zvkAppRequest* request, char* buffer, size_t size) {
  return request == nullptr ? 0 : CopyOutText(Unwrap(request)->requestObjectId, buffer, size);
}

extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_AppRequest_GetTo(const zvkAppRequest* request,
                                                           char* buffer, size_t size) {
  return request == nullptr ? 0 : CopyOutText(Unwrap(request)->to, buffer, size);
}

extern "C" ZVK_EXPORT bool ZVK_CALL zvk_AppRequest_HasBeenSent(const zvkAppRequest* request) {
  return request != nullptr && Unwrap(request)->hasBeenSent;
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_AppRequest_Send(zvkAppRequest* handle) {
  if (handle == nullptr) return 0;
  AppRequest* request = Unwrap(handle);
  if (request->hasBeenSent || request->cancelled) return 0;
  const zvkRequestId id = BuildAndSubmit(
      "zvk_AppRequest_Send", [&](Context&) { return BuildAppRequestSendRequest(request->to); });
  // Only a request that went out counts as sent.
  if (id != 0) request->hasBeenSent = true;
  return id;
}
