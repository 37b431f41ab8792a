// The chunk table when memory runs out while records are added: the adding
// stops, the records before the failing one stay, and the table stays
// usable. One chosen allocation fails (failing_allocator.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solstice/chunk_table.h"
#include "tests/solstice/failing_allocator.h"

namespace ZVK::Testing {
namespace {

TEST(ChunkTableMemoryTest, RunningOutOfMemoryStopsTheAddingAndKeepsTheTableUsable) {
  constexpr int kRecords = 12;
  std::vector<std::string> texts;
  std::vector<ChunkRecord> records;
  for (int i = 0; i < kRecords; ++i) texts.push_back(std::string(64, static_cast<char>('g' + i)));
  for (int i = 0; i < kRecords; ++i) {
    ChunkRecord record{};
    record.weakKey = 1000u + static_cast<std::uint64_t>(i % 5);  // some keys shared
    record.digest = texts[i].c_str();
    record.length = static_cast<std::uint64_t>(i);
    records.push_back(record);
  }
  int failedRuns = 0;
  bool sawSuccess = false;
  // Fail each allocation in turn, from the first copy of a text to the
  // filter built at the end, until the adding no longer allocates that many.
  for (long failing = 1; !sawSuccess && failing < 10000; ++failing) {
    Platform::ChunkTable table;
    allocationsSeen = 0;
    failingAllocation = failing;
    const bool complete = table.AddRecords(records.data(), kRecords);
    failingAllocation = 0;
    failedRuns += complete ? 0 : 1;
    sawSuccess = complete && allocationsSeen < failing;
    // The records in the table are the first ones, in order, each once.
    const std::size_t kept = table.size();
    ASSERT_LE(kept, static_cast<std::size_t>(kRecords)) << failing;
    for (int i = 0; i < kRecords; ++i) {
      const auto entries = table.Find(records[i].weakKey);
      std::size_t earlierSameKey = 0;
      for (int j = 0; j < i; ++j) earlierSameKey += records[j].weakKey == records[i].weakKey;
      const bool expected = static_cast<std::size_t>(i) < kept;
      ASSERT_EQ(entries.size() > earlierSameKey, expected)
          << "record " << i << ", failing " << failing;
      if (expected) {
        EXPECT_EQ(entries[earlierSameKey].digest, texts[i]) << failing;
        EXPECT_EQ(entries[earlierSameKey].length, static_cast<std::uint64_t>(i)) << failing;
        EXPECT_TRUE(table.MayContain(records[i].weakKey)) << failing;
      }
    }
    // And it takes more records once memory is back.
    EXPECT_TRUE(table.AddRecords(records.data(), 1)) << failing;
    EXPECT_EQ(table.size(), kept + 1) << failing;
  }
  EXPECT_TRUE(sawSuccess);
  // Every record copies its text at least (none is a digest text of 64
  // lowercase hexadecimal digits, which the table keeps as 32 bytes), so
  // each can be the one that fails.
  EXPECT_GE(failedRuns, kRecords);
}

}  // namespace
}  // namespace ZVK::Testing
