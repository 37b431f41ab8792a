// The COM task allocator: memory that a library hands to its caller, who
// frees it with the allocator's free function, not with its own C runtime.
//
// On Windows these are CoTaskMemAlloc and CoTaskMemFree. On Linux there is
// no COM; malloc and free take their place, so a caller frees with free.
//
// Thread rule: both functions may be called from any thread.
#pragma once

#include <cstddef>

namespace ZVK::Os {

// A block of `size` bytes, or null when none can be had.
void* TaskMemAlloc(std::size_t size);

// Frees a block from TaskMemAlloc; null is ignored.
void TaskMemFree(void* block);

}  // namespace ZVK::Os
