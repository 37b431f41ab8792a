// The logging export.
#include "client/base/platform_log.h"
#include "client/zvk_platform.h"

// Passes the pointer on as given, null included, without checking it.
extern "C" ZVK_EXPORT void ZVK_CALL zvk_SetPlatformLogFunc(zvkPlatformLogFunc func) {
  ZVK::Platform::SetPlatformLogSink(func);
}
