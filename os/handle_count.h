// How many handles (Windows) or file descriptors (Linux) the process holds,
// for tests and diagnostics that check that nothing is left open.
//
// Thread-safe; the count is a snapshot that other threads may change.
#pragma once

#include <cstddef>
#include <optional>

namespace ZVK::Os {

// The number of open handles of the process; empty when the system cannot
// tell.
std::optional<std::size_t> OpenHandleCount();

}  // namespace ZVK::Os
