// The message exports: popping and freeing messages, a message's type, its
// request id and its typed record. The typed record exports are the
// library's only logging exports; their lines carry the tag "ZVK_Message".
//
// The file's name is fixed: it is the log tag that games and their log
// filters see, so it keeps its unusual spelling.
#include <exception>

#include "client/base/platform_log.h"
#include "client/base/zvk_platform_exception.h"
#include "client/context/context.h"
#include "client/requests/message_queue.h"
#include "client/results/message.h"
#include "client/zvk_platform.h"
#include "common/export_guard.h"

using namespace ZVK::Platform;

namespace {

// Calls `accessor` on `message` and returns its record as the export's
// handle type; logs and returns null when it raises.
template <typename Handle, typename Accessor>
Handle* RecordOf(const char* exportName, const zvkMessage* message, Accessor accessor) noexcept {
  if (message == nullptr) return nullptr;
  try {
    // The record accessors do not change the message; the handle is const
    // at the interface only so that games can pass what they popped.
    auto* record = (const_cast<zvkMessage*>(message)->*accessor)();
    return reinterpret_cast<Handle*>(record);
  } catch (const ZVKPlatformException& e) {
    PlatformLog(0, __FILE__, "%s: caught an ZVKPlatformException: %s", exportName, e.what());
  } catch (const std::exception& e) {
    PlatformLog(0, __FILE__, "%s: caught an std::exception: %s", exportName, e.what());
  } catch (...) {
    PlatformLog(0, __FILE__, "%s: caught an unknown exception", exportName);
  }
  return nullptr;
}

}  // namespace

extern "C" ZVK_EXPORT zvkMessage* ZVK_CALL zvk_PopMessage(void) {
  return ZVK::CallNoThrow(static_cast<zvkMessage*>(nullptr),
                          [] { return Context::Get().messageQueue().Pop(); });
}

extern "C" ZVK_EXPORT void ZVK_CALL zvk_FreeMessage(zvkMessage* message) {
  // Destroys the message class and its record through the virtual destructor.
  ZVK::CallNoThrow([message] { delete message; });
}

extern "C" ZVK_EXPORT zvkMessageType ZVK_CALL zvk_Message_GetType(const zvkMessage* message) {
  if (message == nullptr) {
    PlatformLog(0, __FILE__, "zvk_Message_GetType: got a null handle, returning a zero value");
    return 0;
  }
  return message->type;
}

extern "C" ZVK_EXPORT const zvkAccessToken* ZVK_CALL
zvk_Message_AccessToken(const zvkMessage* message) {
  return RecordOf<const zvkAccessToken>("zvk_Message_AccessToken", message,
                                        &zvkMessage::GetAccessTokenData);
}

extern "C" ZVK_EXPORT const zvkFeedShare* ZVK_CALL
zvk_Message_FeedShare(const zvkMessage* message) {
  return RecordOf<const zvkFeedShare>("zvk_Message_FeedShare", message,
                                      &zvkMessage::GetFeedShareData);
}

extern "C" ZVK_EXPORT const zvkPurchase* ZVK_CALL zvk_Message_Purchase(const zvkMessage* message) {
  return RecordOf<const zvkPurchase>("zvk_Message_Purchase", message, &zvkMessage::GetPurchaseData);
}

extern "C" ZVK_EXPORT zvkAppRequest* ZVK_CALL zvk_Message_AppRequest(const zvkMessage* message) {
  return RecordOf<zvkAppRequest>("zvk_Message_AppRequest", message, &zvkMessage::GetAppRequestData);
}

extern "C" ZVK_EXPORT const zvkEmberAccessToken* ZVK_CALL
zvk_Message_EmberAccessToken(const zvkMessage* message) {
  return RecordOf<const zvkEmberAccessToken>("zvk_Message_EmberAccessToken", message,
                                             &zvkMessage::GetEmberAccessTokenData);
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_Message_GetRequestID(const zvkMessage* message) {
  return message == nullptr ? 0 : message->requestId;
}
