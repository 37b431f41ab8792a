/*
 * Formats log lines and hands them to a replaceable sink. PlatformLog loads the sink, derives a
 * tag from the source path, formats on the stack or, for long lines, on the heap, and calls the
 * sink on the caller's own thread; both texts live only for that call, so a sink that keeps them
 * must copy them. The quiet flag affects just the default sink, not one the game installs.
 */
#include "client/base/platform_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace ZVK::Platform {
namespace {

// The current sink: the one process-wide static of the log, constant-
// initialised so that it exists before any export runs.
std::atomic<zvkPlatformLogFunc> g_sink{&DefaultPlatformLogFunc};
// Set once the context exists; the default sink is quiet from then on.
std::atomic<bool> g_defaultSinkQuiet{false};

constexpr size_t kMaxTagLength = 127;
constexpr size_t kStackMessageSize = 512;

}  // namespace

std::string LogTagForSourceFile(const char* sourceFile) {
  if (sourceFile == nullptr) return std::string();
  const char* base = sourceFile;
  for (const char* p = sourceFile; *p != '\0'; ++p) {
    // Moving the base past each separator makes dots in directories harmless:
    // "src/net.v2/Pipe.test.cc" gives the tag "Pipe".
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  size_t length = 0;
  while (base[length] != '\0' && base[length] != '.' && length < kMaxTagLength) ++length;
  return std::string(base, length);
}

void PlatformLog(int /*level*/, const char* sourceFile, const char* format, ...) {
  try {
    const zvkPlatformLogFunc sink = g_sink.load();
    if (sink == nullptr || format == nullptr) return;
    const std::string tag = LogTagForSourceFile(sourceFile);

    char stackBuffer[kStackMessageSize];
    std::unique_ptr<char[]> heapBuffer;
    const char* message = stackBuffer;
    va_list args;
    va_start(args, format);
    va_list retry;
    // The first vsnprintf uses up `args`, so a second formatting pass needs a copy taken
    // beforehand.
    va_copy(retry, args);
    const int length = std::vsnprintf(stackBuffer, sizeof(stackBuffer), format, args);
    va_end(args);
    if (length < 0) {
      va_end(retry);
      return;
    }
    // The returned length leaves out the NUL: 511 characters still fit the 512-byte buffer, while
    // 512 are formatted again on the heap.
    if (static_cast<size_t>(length) >= sizeof(stackBuffer)) {
      heapBuffer.reset(new char[static_cast<size_t>(length) + 1]);
      std::vsnprintf(heapBuffer.get(), static_cast<size_t>(length) + 1, format, retry);
      message = heapBuffer.get();
    }
    va_end(retry);
    sink(tag.c_str(), message);
  } catch (...) {
    // Logging never raises.
  }
}

void SetPlatformLogSink(zvkPlatformLogFunc sink) noexcept { g_sink.store(sink); }

void ZVK_CALL DefaultPlatformLogFunc(const char* tag, const char* message) {
  if (g_defaultSinkQuiet.load()) return;
  std::fprintf(stderr, "[%s] %s\n", tag, message);
}

void QuietDefaultPlatformLog() noexcept { g_defaultSinkQuiet.store(true); }

}  // namespace ZVK::Platform
