/*
 * Serves a scan from bytes held in memory and records what the scan does. Reads move one position
 * forward through the content, while the reported size is a separate value, so the two can
 * disagree. Blocks from AllocateText and NewBlock enter one live set; FreeText takes them out, and
 * the destructor releases those still in it. Hash calls are counted, then passed on to the base
 * class.
 */
#include "tests/solstice/memory_scan_environment.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ZVK::Testing {

MemoryScanEnvironment::~MemoryScanEnvironment() {
  for (const void* block : live_) std::free(const_cast<void*>(block));
}

char* MemoryScanEnvironment::NewBlock() {
  void* block = std::malloc(66);
  live_.insert(block);
  return static_cast<char*>(block);
}

bool MemoryScanEnvironment::QuerySize(std::uint64_t* size) {
  if (sizeFails_) return false;
  *size = reportedSize_;
  return true;
}

bool MemoryScanEnvironment::Read(std::uint8_t* buffer, std::uint32_t size,
                                 std::uint32_t* bytesRead) {
  // Indexes start at 0 and failed reads count too. A failing read leaves position_ alone, so the
  // next read delivers the same bytes.
  const int index = reads_++;
  *bytesRead = 0;
  if (failingReads_.count(index) != 0) return false;
  std::size_t count = std::min<std::size_t>(size, content_.size() - position_);
  if (readLimit_ != 0) count = std::min<std::size_t>(count, readLimit_);
  if (count > 0) std::memcpy(buffer, content_.data() + position_, count);
  position_ += count;
  *bytesRead = static_cast<std::uint32_t>(count);
  return true;
}

void* MemoryScanEnvironment::AllocateText(std::size_t size) {
  if (allocationFails_) return nullptr;
  void* block = std::malloc(size);
  live_.insert(block);
  return block;
}

void MemoryScanEnvironment::FreeText(void* block) {
  if (block == nullptr) return;
  // A block that this allocator did not hand out would be a double free.
  if (live_.erase(block) == 0) std::abort();
  freed_.push_back(block);
  std::free(block);
}

void MemoryScanEnvironment::Hash(const std::uint8_t* first, std::size_t firstSize,
                                 const std::uint8_t* second, std::size_t secondSize,
                                 std::uint8_t (&digest)[Platform::kDigestSize]) {
  ++hashes_;
  ScanEnvironment::Hash(first, firstSize, second, secondSize, digest);
}

}  // namespace ZVK::Testing
