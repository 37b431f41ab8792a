// The chunk table: insertion order of equal keys, what is skipped, the
// bucket policy and the membership filter.
#include "solstice/chunk_table.h"

#include <gtest/gtest.h>

#include <random>

namespace ZVK::Testing {
namespace {

using Platform::ChunkTable;

ChunkRecord Record(std::uint64_t key, const char* digest, std::uint64_t length) {
  ChunkRecord record{};
  record.weakKey = key;
  record.digest = digest;
  record.length = length;
  return record;
}

std::vector<std::pair<std::string, std::uint64_t>> Entries(const ChunkTable& table,
                                                           std::uint64_t key) {
  std::vector<std::pair<std::string, std::uint64_t>> entries;
  for (const auto& entry : table.Find(key)) entries.emplace_back(entry.digest, entry.length);
  return entries;
}

TEST(ChunkTableTest, EqualKeysAreVisitedInInsertionOrderAcrossCalls) {
  ChunkTable table;
  const ChunkRecord first[] = {Record(7, "aa", 4), Record(9, "zz", 4), Record(7, "bb", 3),
                               Record(7, "aa", 4)};
  table.AddRecords(first, 4);
  table.AddRecords(first, 4);  // the same records again: every entry twice
  using E = std::vector<std::pair<std::string, std::uint64_t>>;
  EXPECT_EQ(Entries(table, 7),
            (E{{"aa", 4}, {"bb", 3}, {"aa", 4}, {"aa", 4}, {"bb", 3}, {"aa", 4}}));
  EXPECT_EQ(Entries(table, 9), (E{{"zz", 4}, {"zz", 4}}));
  EXPECT_TRUE(Entries(table, 8).empty());
  EXPECT_EQ(table.size(), 8u);
}

TEST(ChunkTableTest, CopiesTextsAndSkipsRecordsWithoutADigest) {
  ChunkTable table;
  std::string text = "ABCDEF0123";  // kept as given, uppercase included
  const ChunkRecord records[] = {Record(1, nullptr, 4), Record(1, text.c_str(), 4),
                                 Record(2, nullptr, 1)};
  table.AddRecords(records, 3);
  text.assign("overwritten");
  using E = std::vector<std::pair<std::string, std::uint64_t>>;
  EXPECT_EQ(Entries(table, 1), (E{{"ABCDEF0123", 4}}));
  EXPECT_TRUE(Entries(table, 2).empty());
  EXPECT_EQ(table.size(), 1u);
}

TEST(ChunkTableTest, CountOfZeroOrLessReadsNoRecord) {
  ChunkTable table;
  for (const std::int32_t count : {0, -1, -2147483647 - 1}) {
    // A null array shows that nothing is read.
    EXPECT_TRUE(table.AddRecords(nullptr, count));
  }
  EXPECT_EQ(table.size(), 0u);
  EXPECT_GE(table.bucket_count(), 8u);
}

TEST(ChunkTableTest, EachBatchLeavesFiveBucketsPerEntry) {
  ChunkTable table;
  std::vector<std::string> texts;
  std::vector<ChunkRecord> records;
  for (int i = 0; i < 1000; ++i) texts.push_back(std::to_string(i));
  for (int i = 0; i < 1000; ++i) records.push_back(Record(i * 977u % 311u, texts[i].c_str(), 1));
  for (const int batch : {1, 10, 989}) {
    table.AddRecords(records.data(), batch);
    EXPECT_GE(table.bucket_count(), 5 * table.size()) << batch;
    EXPECT_LE(table.max_load_factor(), 1.0f);
  }
  EXPECT_EQ(table.size(), 1000u);
}

TEST(ChunkTableTest, FilterAdmitsEveryKeyInTheTableAndFewOthers) {
  std::mt19937_64 random(3);
  const auto key48 = [&] { return random() & ((std::uint64_t{1} << 48) - 1); };
  std::vector<ChunkRecord> records;
  for (int i = 0; i < 20000; ++i) records.push_back(Record(key48(), "", 1));
  // Keys as real windows give them: A clustered near 127.5 n.
  for (int i = 0; i < 2000; ++i) {
    records.push_back(Record((key48() & ~std::uint64_t{0xFFFFFF}) | (261'000 + i % 300), "", 1));
  }
  ChunkTable table;
  table.AddRecords(records.data(), static_cast<std::int32_t>(records.size()));
  for (const ChunkRecord& record : records) ASSERT_TRUE(table.MayContain(record.weakKey));
  int admitted = 0;
  const int trials = 200000;
  for (int i = 0; i < trials; ++i) {
    const std::uint64_t key = (key48() & ~std::uint64_t{0xFFFFFF}) | (261'000 + i % 300);
    if (table.MayContain(key) && table.Find(key).empty()) ++admitted;
  }
  EXPECT_LT(admitted, trials / 100);  // under 1 %
}

}  // namespace
}  // namespace ZVK::Testing
