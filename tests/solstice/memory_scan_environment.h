// A ScanEnvironment over bytes in memory, with knobs for the failures and
// odd files a real caller's file can show: a size query that fails, a size
// that differs from the content (a file that grew), reads shorter than
// asked for, reads that fail, a task allocator that fails, and a count of
// SHA-256 calls and of live digest blocks.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "solstice/scan_environment.h"

namespace ZVK::Testing {

class MemoryScanEnvironment : public Platform::ScanEnvironment {
 public:
  explicit MemoryScanEnvironment(std::vector<std::uint8_t> content)
      : content_(std::move(content)), reportedSize_(content_.size()) {}
  ~MemoryScanEnvironment() override;

  // Knobs.
  void ReportSize(std::uint64_t size) { reportedSize_ = size; }
  void FailSizeQuery() { sizeFails_ = true; }
  void LimitReadsTo(std::uint32_t most) { readLimit_ = most; }
  void FailRead(int callIndex) { failingReads_.insert(callIndex); }
  void FailAllocations() { allocationFails_ = true; }

  // Observations.
  int reads() const { return reads_; }
  int hashes() const { return hashes_; }
  std::size_t liveBlocks() const { return live_.size(); }
  bool IsLiveBlock(const void* block) const { return live_.count(block) != 0; }
  // Blocks freed through FreeText, in order (a later block may reuse an
  // address).
  const std::vector<const void*>& freed() const { return freed_; }

  // A block owned by this environment's allocator, for prefilled elements.
  char* NewBlock();

  bool QuerySize(std::uint64_t* size) override;
  bool Read(std::uint8_t* buffer, std::uint32_t size, std::uint32_t* bytesRead) override;
  void* AllocateText(std::size_t size) override;
  void FreeText(void* block) override;
  void Hash(const std::uint8_t* first, std::size_t firstSize, const std::uint8_t* second,
            std::size_t secondSize, std::uint8_t (&digest)[Platform::kDigestSize]) override;

 private:
  std::vector<std::uint8_t> content_;
  std::uint64_t reportedSize_;
  std::size_t position_ = 0;
  bool sizeFails_ = false;
  std::uint32_t readLimit_ = 0;  // 0: no limit
  std::set<int> failingReads_;
  bool allocationFails_ = false;
  int reads_ = 0;
  int hashes_ = 0;
  std::set<const void*> live_;
  std::vector<const void*> freed_;
};

}  // namespace ZVK::Testing
