// The message queue exports.
#include "client/context/context.h"
#include "client/results/message.h"
#include "client/zvk_platform.h"
#include "common/export_guard.h"

using namespace ZVK::Platform;

extern "C" ZVK_EXPORT zvkMessage* ZVK_CALL zvk_PopMessage(void) {
  return ZVK::CallNoThrow(static_cast<zvkMessage*>(nullptr),
                          [] { return Context::Get().messageQueue().Pop(); });
}

extern "C" ZVK_EXPORT void ZVK_CALL zvk_FreeMessage(zvkMessage* message) {
  // Destroys the message class and its record through the virtual destructor.
  ZVK::CallNoThrow([message] { delete message; });
}
