// The exports that decide what a failed request gives the game.
#include "client/transport/transport_options.h"
#include "client/zvk_platform.h"

extern "C" ZVK_EXPORT void ZVK_CALL zvk_SetTransportErrorMessages(bool enabled) {
  ZVK::Platform::SetTransportErrorMessages(enabled);
}

extern "C" ZVK_EXPORT void ZVK_CALL zvk_SetRequestTimeout(uint32_t milliseconds) {
  ZVK::Platform::SetRequestTimeout(milliseconds);
}
