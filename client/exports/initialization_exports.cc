// The initialisation exports.
#include <cstdint>
#include <string>

#include "client/context/command_line_option.h"
#include "client/context/context.h"
#include "client/context/decimal_text.h"
#include "client/transport/named_pipe_connection.h"
#include "client/zvk_platform.h"
#include "common/export_guard.h"

namespace {

constexpr zvkPlatformInitializeResult kInitializeSucceeded = 0;
constexpr zvkPlatformInitializeResult kInitializeNotBuilt = -1;
constexpr zvkPlatformInitializeResult kInitializeNoAppId = -10;
constexpr zvkPlatformInitializeResult kInitializeNoPipeName = -11;
constexpr zvkPlatformInitializeResult kInitializeNotConnected = -12;

}  // namespace

extern "C" ZVK_EXPORT zvkPlatformInitializeResult ZVK_CALL
zvk_PlatformInitializeWindows(const char* appIdText) {
  using namespace ZVK::Platform;
  return ZVK::CallNoThrow(kInitializeNotBuilt, [&] {
    if (appIdText == nullptr) return kInitializeNoAppId;
    const auto appId = static_cast<std::uint64_t>(ReadSigned64Decimal(appIdText));
    if (appId == 0) return kInitializeNoAppId;
    std::string pipeName = GetCommandLineOption(u"/pn");
    if (pipeName.empty()) return kInitializeNoPipeName;
    Context& context = Context::Initialize(appId, std::move(pipeName));
    // Outside the creation mutex; the game initialises from one thread at a time.
    return context.pipeConnection().Connect() ? kInitializeSucceeded : kInitializeNotConnected;
  });
}

extern "C" ZVK_EXPORT bool ZVK_CALL zvk_IsPlatformInitialized(void) {
  return ZVK::Platform::Context::Exists();
}
