// The library's log: one process-wide sink that the game may replace.
//
// Thread rule: PlatformLog may run on any thread, several at once, and takes
// no lock; the sink is one atomic pointer read once per line. A game's sink
// must therefore accept calls from the library's worker threads.
#pragma once

#include <string>

#include "client/zvk_platform.h"

namespace ZVK::Platform {

// Logs one line: the tag is the base name of `sourceFile` up to its first
// '.', at most 127 characters; the message is `format` formatted in full with
// its arguments. `level` has no effect (callers pass 0). Never throws; with
// a null sink the line is dropped.
void PlatformLog(int level, const char* sourceFile, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Installs `sink` for every later line; null drops them all. Any thread.
void SetPlatformLogSink(zvkPlatformLogFunc sink) noexcept;

// The sink installed when the library is loaded: writes "[tag] message" and a
// line break to standard error until the library's context exists, and
// nothing once it does.
void ZVK_CALL DefaultPlatformLogFunc(const char* tag, const char* message);

// Tells the default sink that the library is initialised, so that it writes
// nothing more. Called by the initialisation export once a context exists.
void QuietDefaultPlatformLog() noexcept;

// The tag that PlatformLog derives from `sourceFile`.
std::string LogTagForSourceFile(const char* sourceFile);

}  // namespace ZVK::Platform
