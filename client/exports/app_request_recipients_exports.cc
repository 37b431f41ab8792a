// The app request recipient exports: the IDs the launcher passed on the
// command line.
#include "client/base/app_request_recipients.h"
#include "client/exports/copy_out_text.h"
#include "client/zvk_platform.h"
#include "common/export_guard.h"

extern "C" ZVK_EXPORT int32_t ZVK_CALL zvk_AppRequestRecipient_GetNumberRequestIDs(void) {
  return ZVK::CallNoThrow(int32_t{0}, [] {
    return static_cast<int32_t>(ZVK::Platform::AppRequestRecipientIds().size());
  });
}

extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_AppRequestRecipient_GetRequestIDAtIndex(char* buffer,
                                                                                  size_t size,
                                                                                  uint32_t index) {
  return ZVK::CallNoThrow(size_t{0}, [&]() -> size_t {
    const auto& ids = ZVK::Platform::AppRequestRecipientIds();
    if (index >= ids.size()) return 0;
    // The same convention as every record accessor.
    return ZVK::Platform::CopyOutText(ids[index], buffer, size);
  });
}
