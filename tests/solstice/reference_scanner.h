// The plain chunk scan, written step by step from the scan's definition with
// none of the production code's shortcuts: 64-bit sums updated one byte at a
// time, a linear walk over all chunk descriptions in insertion order, every
// window looked up after every step. The differential tests hold the real
// scan to it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "solstice/scan_environment.h"

namespace ZVK::Testing {

struct ReferenceChunk {
  std::uint64_t weakKey;
  std::string digest;
  std::uint64_t length;
};

struct ReferenceMatch {
  std::string digest;
  std::uint64_t offset;
  bool operator==(const ReferenceMatch&) const = default;
};

struct ReferenceResult {
  std::vector<ReferenceMatch> matches;
  std::vector<std::uint64_t> progress;  // the value of every progress call
};

// `goOn` answers each progress call (null: always go on).
ReferenceResult ReferenceScan(const std::vector<ReferenceChunk>& chunks,
                              Platform::ScanEnvironment& environment, std::uint64_t n,
                              bool alignedOnly,
                              const std::function<bool(std::uint64_t)>& goOn = nullptr);

// The weak key by its definition, from scratch.
std::uint64_t ReferenceWeakKey(const std::vector<std::uint8_t>& bytes);

}  // namespace ZVK::Testing
