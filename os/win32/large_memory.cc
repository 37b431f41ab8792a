// Win32 backend of large blocks: committed pages from VirtualAlloc, which
// come zeroed; small blocks from calloc.
#include "os/large_memory.h"

#include <windows.h>

#include <cstdlib>

#include "os/common/large_memory_threshold.h"

namespace ZVK::Os {

void* AllocateLarge(std::size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
  if (bytes < kLargeBlockThreshold) return std::calloc(1, bytes);
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeLarge(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes < kLargeBlockThreshold) {
    std::free(block);
    return;
  }
  VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace ZVK::Os
