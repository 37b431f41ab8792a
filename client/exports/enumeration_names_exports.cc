// The enumeration name exports and the initialisation results in words.
// Their texts are static: never freed.
#include "client/base/enumeration_names.h"
#include "client/zvk_platform.h"

// The C linkage keeps the exported name unmangled, so games can find it by its plain name; the
// lookup itself stays in the namespace function.
extern "C" ZVK_EXPORT const char* ZVK_CALL zvkLoginScope_ToString(zvkLoginScope scope) {
  return ZVK::Platform::LoginScopeName(scope);
}

extern "C" ZVK_EXPORT const char* ZVK_CALL zvkMessageType_ToString(zvkMessageType type) {
  return ZVK::Platform::MessageTypeName(type);
}

extern "C" ZVK_EXPORT const char* ZVK_CALL
zvkPlatformInitializeResult_ToString(zvkPlatformInitializeResult result) {
  return ZVK::Platform::InitializeResultName(result);
}

extern "C" ZVK_EXPORT zvkPlatformInitializeResult ZVK_CALL
zvkPlatformInitializeResult_FromString(const char* name) {
  return ZVK::Platform::InitializeResultFromName(name);
}

// Takes its text from a different function than zvkPlatformInitializeResult_ToString, so do not
// expect zvkPlatformInitializeResult_FromString to read it back.
extern "C" ZVK_EXPORT const char* ZVK_CALL
zvkPlatformInitializeResult_Describe(zvkPlatformInitializeResult result) {
  return ZVK::Platform::InitializeResultDescription(result);
}
