// POSIX backend of large blocks: anonymous mappings aligned to 2 MiB and
// advised for transparent huge pages; small blocks from calloc.
#include "os/large_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "os/common/large_memory_threshold.h"

namespace ZVK::Os {
namespace {

constexpr std::size_t kAlignment = kLargeBlockThreshold;

std::size_t MappedSize(std::size_t bytes) {
  return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

void* AllocateLarge(std::size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
  if (bytes < kLargeBlockThreshold) return std::calloc(1, bytes);
  const std::size_t size = MappedSize(bytes);
  if (size < bytes || size + kAlignment < size) return nullptr;
  // Map one alignment more than needed and give back the unaligned ends.
  void* raw =
      mmap(nullptr, size + kAlignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kAlignment - 1) / kAlignment * kAlignment;
  if (aligned > start) munmap(raw, aligned - start);
  const std::size_t tail = start + size + kAlignment - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // Only advice: a system without transparent huge pages keeps small ones.
  madvise(block, size, MADV_HUGEPAGE);
#endif
  return block;
}

void FreeLarge(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes < kLargeBlockThreshold) {
    std::free(block);
    return;
  }
  munmap(block, MappedSize(bytes));
}

}  // namespace ZVK::Os
