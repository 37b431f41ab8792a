#include "client/context/app_request_recipients.h"

#include "client/context/command_line_option.h"
#include "client/results/copy_out_text.h"
#include "client/zvk_platform.h"
#include "common/export_guard.h"

namespace ZVK::Platform {

std::vector<std::string> SplitOnComma(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
    pieces.push_back(text.substr(start, comma - start));
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

namespace {

// Read again at every call: nothing is cached.
std::vector<std::string> RequestIds() {
  return SplitOnComma(GetCommandLineOption(u"/app_request_ids"));
}

}  // namespace
}  // namespace ZVK::Platform

extern "C" ZVK_EXPORT int32_t ZVK_CALL zvk_AppRequestRecipient_GetNumberRequestIDs(void) {
  return ZVK::CallNoThrow(int32_t{0},
                          [] { return static_cast<int32_t>(ZVK::Platform::RequestIds().size()); });
}

extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_AppRequestRecipient_GetRequestIDAtIndex(char* buffer,
                                                                                  size_t size,
                                                                                  uint32_t index) {
  return ZVK::CallNoThrow(size_t{0}, [&]() -> size_t {
    const auto ids = ZVK::Platform::RequestIds();
    if (index >= ids.size()) return 0;
    // The same convention as every record accessor.
    return ZVK::Platform::CopyOutText(ids[index], buffer, size);
  });
}
