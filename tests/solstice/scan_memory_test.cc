// The file scan when its two buffers cannot be had: it returns 0 with
// nothing written and reads nothing. One chosen allocation fails
// (failing_allocator.h).
#include <gtest/gtest.h>

#include <cstring>

#include "solstice/chunk_scan.h"
#include "tests/solstice/failing_allocator.h"
#include "tests/solstice/scan_fixture.h"

namespace ZVK::Testing {
namespace {

TEST(ScanMemoryTest, BuffersThatCannotBeAllocatedGiveZeroWithNothingWritten) {
  const Bytes chunk = RandomBytes(1, 64);
  ChunkSet set;
  set.AddChunkOf(chunk);
  Platform::ChunkTable table;
  set.FillTable(&table);
  // The read buffer is the first allocation of a scan, the window's ring
  // the second, its batch of sums the third.
  for (const long failing : {1L, 2L, 3L}) {
    MemoryScanEnvironment env(Concat({chunk, chunk}));
    ChunkMatch elements[3];
    std::memset(elements, 0x5A, sizeof elements);
    ChunkMatch before[3];
    std::memcpy(before, elements, sizeof elements);
    allocationsSeen = 0;
    failingAllocation = failing;
    const std::int32_t count =
        Platform::ScanFileForChunks(table, env, chunk.size(), elements, nullptr, false, BestPath());
    failingAllocation = 0;
    EXPECT_EQ(count, 0) << failing;
    EXPECT_EQ(std::memcmp(elements, before, sizeof elements), 0) << failing;
    EXPECT_EQ(env.reads(), 0) << failing;
  }
  // With memory back the same scan finds both chunks.
  MemoryScanEnvironment env(Concat({chunk, chunk}));
  std::vector<ChunkMatch> elements(3);
  EXPECT_EQ(RunScan(table, env, chunk.size(), false, false, &elements).count, 2);
}

}  // namespace
}  // namespace ZVK::Testing
