// The replaced global operator new: see failing_allocator.h.
#include "tests/solstice/failing_allocator.h"

#include <cstdlib>
#include <new>

namespace ZVK::Testing {

long failingAllocation = 0;
long allocationsSeen = 0;

}  // namespace ZVK::Testing

namespace {

void* Allocate(std::size_t size) {
  using ZVK::Testing::allocationsSeen;
  using ZVK::Testing::failingAllocation;
  // While failingAllocation is 0 nothing is counted. With 3 and a fresh count, two allocations
  // succeed, the third returns null and the fourth succeeds again, because the count has moved
  // past 3.
  if (failingAllocation != 0 && ++allocationsSeen == failingAllocation) return nullptr;
  // malloc(0) may return null, which the callers would take for exhausted memory, so an empty
  // request asks for one byte.
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
