// What the scan tests share: building chunk tables from byte strings and
// running a scan over a MemoryScanEnvironment with its progress recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "solstice/chunk_table.h"
#include "solstice/scan_path.h"
#include "solstice/solstice_native.h"
#include "tests/solstice/memory_scan_environment.h"
#include "tests/solstice/reference_scanner.h"

namespace ZVK::Testing {

using Bytes = std::vector<std::uint8_t>;

// Chunk descriptions in insertion order, kept both as a ChunkTable and as
// the reference scanner's list.
class ChunkSet {
 public:
  // Adds the description of `bytes` (its key, digest text and length).
  void AddChunkOf(const Bytes& bytes);
  // Adds a description as given.
  void Add(std::uint64_t key, const std::string& digest, std::uint64_t length);

  const std::vector<ReferenceChunk>& chunks() const { return chunks_; }
  // A table holding every description added so far.
  void FillTable(Platform::ChunkTable* table) const;

 private:
  std::vector<ReferenceChunk> chunks_;
};

struct ScanResult {
  std::int32_t count = 0;
  std::vector<ReferenceMatch> matches;  // a null digest shows as ""
  std::vector<std::uint64_t> progress;
  bool restUntouched = true;  // elements from `count` on kept their contents
};

// Progress callbacks cannot carry context: the scan under test reports to
// this one recorder, which answers zero from call `stopAtCall` on (-1: never).
struct ProgressRecorder {
  static std::vector<std::uint64_t> calls;
  static int stopAtCall;
  static std::uint8_t SOLSTICE_CALL Record(std::uint64_t offset);
};

// The fastest path of the processor the tests run on.
Platform::ScanPath BestPath();

// Runs the production scan on `path` (default: BestPath) with room for
// `capacity` elements (default: the documented floor(S / n) + 1 for the
// content's size, plus 4 spare ones that must stay untouched).
ScanResult RunScan(const Platform::ChunkTable& table, MemoryScanEnvironment& environment,
                   std::uint64_t n, bool aligned, bool withProgress = true,
                   std::vector<ChunkMatch>* elements = nullptr);
ScanResult RunScan(const Platform::ChunkTable& table, MemoryScanEnvironment& environment,
                   std::uint64_t n, bool aligned, Platform::ScanPath path);

Bytes RandomBytes(std::uint32_t seed, std::size_t size, int alphabet = 256);
Bytes Concat(std::initializer_list<Bytes> parts);

}  // namespace ZVK::Testing
