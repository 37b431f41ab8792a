#include "client/transport/transport_options.h"

#include <atomic>

namespace ZVK::Platform {
namespace {

// Constant-initialised, so it exists before any export runs.
std::atomic<bool> g_transportErrorMessages{false};

}  // namespace

void SetTransportErrorMessages(bool enabled) noexcept { g_transportErrorMessages.store(enabled); }

bool TransportErrorMessages() noexcept { return g_transportErrorMessages.load(); }

}  // namespace ZVK::Platform
