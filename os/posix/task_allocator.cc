// POSIX backend of the task allocator: the C heap, freed by the caller with
// free.
#include "os/task_allocator.h"

#include <cstdlib>

namespace ZVK::Os {

void* TaskMemAlloc(std::size_t size) { return std::malloc(size); }

void TaskMemFree(void* block) { std::free(block); }

}  // namespace ZVK::Os
