// The initialisation exports. Each refusal writes one log line that says
// why; the result codes are the game's to act on.
#include <cstdint>
#include <string>

#include "client/base/command_line_option.h"
#include "client/base/decimal_text.h"
#include "client/base/platform_log.h"
#include "client/context/context.h"
#include "client/transport/named_pipe_connection.h"
#include "client/zvk_platform.h"
#include "common/export_guard.h"
#include "os/named_pipe.h"
#include "os/system_error_text.h"
#include "os/unicode_text.h"

namespace {

constexpr zvkPlatformInitializeResult kInitializeSucceeded = 0;
constexpr zvkPlatformInitializeResult kInitializeNotBuilt = -1;
constexpr zvkPlatformInitializeResult kInitializeNoAppId = -10;
constexpr zvkPlatformInitializeResult kInitializeNoPipeName = -11;
constexpr zvkPlatformInitializeResult kInitializeNotConnected = -12;

zvkPlatformInitializeResult Initialize(const char* appIdText) {
  using namespace ZVK::Platform;
  if (appIdText == nullptr) {
    PlatformLog(0, __FILE__,
                "zvk_PlatformInitializeWindows: no app id was given (a null text); result -10");
    return kInitializeNoAppId;
  }
  const auto appId = static_cast<std::uint64_t>(ReadSigned64Decimal(appIdText));
  if (appId == 0) {
    PlatformLog(0, __FILE__,
                "zvk_PlatformInitializeWindows: the app id \"%s\" does not read as a number "
                "other than 0; result -10",
                appIdText);
    return kInitializeNoAppId;
  }
  const OptionValue pipeName = ReadCommandLineOption(u"/pn");
  if (pipeName.wide.empty()) {
    PlatformLog(0, __FILE__,
                "zvk_PlatformInitializeWindows: the command line has no \"/pn\" option with the "
                "platform's pipe name; the game must be started by the platform host; "
                "result -11");
    return kInitializeNoPipeName;
  }
  // The pipe is named by the command line's own UTF-16 text, carried as
  // UTF-8 (which names the same pipe on every system and code page); only a
  // text with half a character (an unpaired surrogate) cannot be carried
  // exactly, and is refused like a name holding a separator. A context that
  // already exists keeps the name it was built with.
  Context& context = Context::Initialize(appId, ZVK::Os::Utf8FromUtf16(pipeName.wide),
                                         ZVK::Os::IsWellFormedUtf16(pipeName.wide));
  if (!context.pipeConnection().openable()) {
    PlatformLog(0, __FILE__,
                "zvk_PlatformInitializeWindows: the pipe name on the command line holds half of "
                "a character (an unpaired UTF-16 surrogate), so it names no pipe exactly; "
                "result -12");
    return kInitializeNotConnected;
  }
  // Never cut short: a shorter name would be another pipe's.
  const ZVK::Os::PipeNameLength length =
      ZVK::Os::MeasurePipeName(context.pipeConnection().pipeName());
  if (!length.fits()) {
    // Numbers as text: the C runtime of older Windows has no %zu.
    PlatformLog(0, __FILE__,
                "zvk_PlatformInitializeWindows: the pipe name on the command line is %s %s "
                "long, longer than the %s that a pipe name may have on this system; result -12",
                std::to_string(length.length).c_str(), length.unit,
                std::to_string(length.longest).c_str());
    return kInitializeNotConnected;
  }
  // Outside the creation mutex; the game initialises from one thread at a time.
  std::uint32_t error = 0;
  if (context.pipeConnection().Connect(&error)) return kInitializeSucceeded;
  const std::string path = ZVK::Os::PipePathForName(context.pipeConnection().pipeName());
  PlatformLog(0, __FILE__,
              "zvk_PlatformInitializeWindows: cannot open the pipe \"%s\": system error %u (%s); "
              "result -12 (every request tries to connect again)",
              path.c_str(), static_cast<unsigned>(error), ZVK::Os::SystemErrorText(error).c_str());
  return kInitializeNotConnected;
}

}  // namespace

extern "C" ZVK_EXPORT zvkPlatformInitializeResult ZVK_CALL
zvk_PlatformInitializeWindows(const char* appIdText) {
  const zvkPlatformInitializeResult result =
      ZVK::CallNoThrow(kInitializeNotBuilt, [&] { return Initialize(appIdText); });
  // The default sink writes only until the library is initialised; its last
  // line may be the reason for a -12 above.
  if (ZVK::Platform::Context::Exists()) ZVK::Platform::QuietDefaultPlatformLog();
  return result;
}

extern "C" ZVK_EXPORT bool ZVK_CALL zvk_IsPlatformInitialized(void) {
  return ZVK::Platform::Context::Exists();
}
