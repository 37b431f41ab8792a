// Where the backends of os/large_memory.h stop using the C heap.
#pragma once

#include <cstddef>

namespace ZVK::Os {

// The size of a huge page on x86; blocks from this size on come from the
// system's virtual memory.
inline constexpr std::size_t kLargeBlockThreshold = std::size_t{2} << 20;

}  // namespace ZVK::Os
