// The error exports, valid on a record of any kind: every record begins with
// its ResponseBase.
#include "client/exports/copy_out_text.h"
#include "client/exports/record_handles.h"

using namespace ZVK::Platform;

extern "C" ZVK_EXPORT bool ZVK_CALL zvk_Error_IsResponseError(const void* record) {
  return record != nullptr && !UnwrapAnyRecord(record)->error.empty();
}

extern "C" ZVK_EXPORT bool ZVK_CALL zvk_Error_IsResponseCancelled(const void* record) {
  return record != nullptr && UnwrapAnyRecord(record)->cancelled;
}

extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_Error_GetErrorMessage(const void* record, char* buffer,
                                                                size_t size) {
  return record == nullptr ? 0 : CopyOutText(UnwrapAnyRecord(record)->error, buffer, size);
}
