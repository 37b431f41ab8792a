// The game's switches for failed exchanges, read by every exchange.
//
// Process-wide like the log sink: a game may set them at any time, before
// initialisation too, and from any thread; each is one atomic value read
// when an exchange ends.
#pragma once

#include <cstdint>

namespace ZVK::Platform {

// Whether a request whose exchange fails delivers a message that reports the
// failure (off until the game turns it on).
void SetTransportErrorMessages(bool enabled) noexcept;
bool TransportErrorMessages() noexcept;

// How long an exchange waits for its answer to begin, in milliseconds; 0
// (the default) waits without limit.
void SetRequestTimeout(std::uint32_t milliseconds) noexcept;
std::uint32_t RequestTimeout() noexcept;

}  // namespace ZVK::Platform
