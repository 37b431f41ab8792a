/*
 * Formats log lines and hands them to one process-wide sink that the game can replace. PlatformLog
 * derives a tag from the source file's name, builds the whole message and calls the sink on the
 * caller's thread. The default sink writes to stderr only while no Context exists.
 */
#include "client/context/platform_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "client/context/context.h"

namespace ZVK::Platform {
namespace {

// The current sink: the one process-wide static of the log, constant-
// initialised so that it exists before any export runs.
std::atomic<zvkPlatformLogFunc> g_sink{&DefaultPlatformLogFunc};

constexpr size_t kMaxTagLength = 127;
constexpr size_t kStackMessageSize = 512;

}  // namespace

// Drops the directories, with either slash, and everything from the first dot:
// "client/exports/ZVK_Message.cc" gives "ZVK_Message", and "a.b.cc" gives "a".
std::string LogTagForSourceFile(const char* sourceFile) {
  if (sourceFile == nullptr) return std::string();
  const char* base = sourceFile;
  for (const char* p = sourceFile; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  size_t length = 0;
  while (base[length] != '\0' && base[length] != '.' && length < kMaxTagLength) ++length;
  return std::string(base, length);
}

void PlatformLog(int /*level*/, const char* sourceFile, const char* format, ...) {
  try {
    // Loaded once, so the pointer tested is the pointer called even if another thread changes the
    // sink meanwhile.
    const zvkPlatformLogFunc sink = g_sink.load();
    if (sink == nullptr || format == nullptr) return;
    const std::string tag = LogTagForSourceFile(sourceFile);

    char stackBuffer[kStackMessageSize];
    std::unique_ptr<char[]> heapBuffer;
    const char* message = stackBuffer;
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_list retry;
    va_copy(retry, args);
    const int length = std::vsnprintf(stackBuffer, sizeof(stackBuffer), format, args);
    va_end(args);
    if (length < 0) {
      va_end(retry);
      return;
    }
    // vsnprintf returns the full length without the NUL: 511 characters still fit the 512 bytes,
    // while 512 need a heap buffer of 513.
    if (static_cast<size_t>(length) >= sizeof(stackBuffer)) {
      heapBuffer.reset(new char[static_cast<size_t>(length) + 1]);
      std::vsnprintf(heapBuffer.get(), static_cast<size_t>(length) + 1, format, retry);
      message = heapBuffer.get();
    }
    va_end(retry);
    // Both texts die when PlatformLog returns, so a sink that keeps them must copy them.
    sink(tag.c_str(), message);
  } catch (...) {
    // Logging never raises.
  }
}

void ZVK_CALL DefaultPlatformLogFunc(const char* tag, const char* message) {
  if (Context::Exists()) return;
  std::fprintf(stderr, "[%s] %s\n", tag, message);
}

}  // namespace ZVK::Platform

// A null func turns logging off, because PlatformLog returns early on a null sink.
extern "C" ZVK_EXPORT void ZVK_CALL zvk_SetPlatformLogFunc(zvkPlatformLogFunc func) {
  ZVK::Platform::g_sink.store(func);
}
