/*
 * Holds two independent process-wide settings in atomics, so one thread can change them while
 * others read them without a lock; a reader sees either the old value or the new one.
 */
#include "client/transport/transport_options.h"

#include <atomic>

namespace ZVK::Platform {
namespace {

// Constant-initialised, so they exist before any export runs.
std::atomic<bool> g_transportErrorMessages{false};
std::atomic<std::uint32_t> g_requestTimeoutMs{0};

}  // namespace

void SetTransportErrorMessages(bool enabled) noexcept { g_transportErrorMessages.store(enabled); }

bool TransportErrorMessages() noexcept { return g_transportErrorMessages.load(); }

void SetRequestTimeout(std::uint32_t milliseconds) noexcept {
  g_requestTimeoutMs.store(milliseconds);
}

std::uint32_t RequestTimeout() noexcept { return g_requestTimeoutMs.load(); }

}  // namespace ZVK::Platform
