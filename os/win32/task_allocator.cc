// Win32 backend of the task allocator: the COM task allocator, which needs
// no CoInitialize.
#include "os/task_allocator.h"

#include <objbase.h>

namespace ZVK::Os {

void* TaskMemAlloc(std::size_t size) { return CoTaskMemAlloc(size); }

void TaskMemFree(void* block) { CoTaskMemFree(block); }

}  // namespace ZVK::Os
