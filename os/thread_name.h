// The name of the calling thread, as debuggers, profilers and crash reports
// show it.
//
// On Linux this is pthread_setname_np, which takes at most 15 bytes. On
// Windows it is SetThreadDescription, looked up in kernel32 at each call
// (nothing is cached), since older Windows versions and some Wine versions
// lack it. Names are cut to kMaxThreadNameBytes on every platform, so a
// thread is called the same everywhere.
//
// Thread rule: every function may be called from any thread and affects only
// the calling thread. A name is only a label: nothing may depend on it.
#pragma once

#include <cstddef>
#include <string>

namespace ZVK::Os {

// The longest name kept, in bytes (Linux's limit).
inline constexpr std::size_t kMaxThreadNameBytes = 15;

// `name` cut to at most kMaxThreadNameBytes bytes, without splitting a UTF-8
// sequence: the name that SetCurrentThreadName gives a thread.
std::string ShortThreadName(const std::string& name);

// Names the calling thread ShortThreadName(name) (UTF-8). False, with nothing
// changed and nothing logged, when the system cannot name threads; callers
// may ignore the result.
bool SetCurrentThreadName(const std::string& name);

// The calling thread's name as the system reports it, or empty when it has
// none or cannot report it (GetThreadDescription, pthread_getname_np).
std::string CurrentThreadName();

}  // namespace ZVK::Os
