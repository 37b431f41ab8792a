// The chunk table: insertion order of equal keys, what is skipped, the
// bucket policy and the membership filter.
#include "solstice/chunk_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "solstice/digest_text.h"
#include "tests/solstice/chunk_table_peer.h"

namespace ZVK::Testing {
namespace {

using Platform::ChunkTable;
using Platform::ChunkTablePeer;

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

TEST(ChunkTableTest, CountOfZeroOrLessOrANullArrayReadsNoRecord) {
  ChunkTable table;
  for (const std::int32_t count : {0, -1, -2147483647 - 1, 1, 5, 2147483647}) {
    // A null array shows that nothing is read; with a positive count it
    // adds nothing either.
    EXPECT_TRUE(table.AddRecords(nullptr, count)) << count;
  }
  EXPECT_EQ(table.size(), 0u);
  EXPECT_GE(ChunkTablePeer::BucketCount(table), 8u);
}

TEST(ChunkTableTest, EachBatchLeavesFiveBucketsPerEntry) {
  ChunkTable table;
  std::vector<std::string> texts;
  std::vector<ChunkRecord> records;
  for (int i = 0; i < 1000; ++i) texts.push_back(std::to_string(i));
  for (int i = 0; i < 1000; ++i) records.push_back(Record(i * 977u % 311u, texts[i].c_str(), 1));
  for (const int batch : {1, 10, 989}) {
    table.AddRecords(records.data(), batch);
    EXPECT_GE(ChunkTablePeer::BucketCount(table), 5 * table.size()) << batch;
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

// Digest texts of 64 lowercase digits, distinct for distinct i.
std::string DigestLike(std::uint32_t i) {
  std::uint8_t bytes[Platform::kDigestSize] = {};
  for (int b = 0; b < 4; ++b) bytes[b] = static_cast<std::uint8_t>(i >> (8 * b));
  bytes[31] = 0x5A;
  return Platform::FormatDigestText(bytes).data();
}

bool ContainsText(const ChunkTable& table, std::uint64_t key, std::uint64_t length,
                  const std::string& text) {
  std::uint8_t digest[Platform::kDigestSize];
  for (std::size_t i = 0; i < Platform::kDigestSize; ++i) {
    digest[i] = static_cast<std::uint8_t>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
  }
  // The form a scan uses, with the candidates found before hashing, must
  // give the same answer.
  const bool contains = table.Contains(key, length, digest);
  EXPECT_EQ(table.Contains(table.CandidatesOf(key, length), key, length, digest), contains)
      << key << " " << length << " " << text;
  return contains;
}

TEST(ChunkTableTest, RecordsAddedOneAtATimeStayFindableAsEveryIndexGrows) {
  // Each call adds one record, so the filter and both indexes grow many
  // times; every entry added so far must still be found by each of them.
  ChunkTable table;
  std::vector<std::string> texts;
  std::vector<ChunkRecord> records;
  constexpr std::uint32_t kCount = 3000;
  for (std::uint32_t i = 0; i < kCount; ++i) texts.push_back(DigestLike(i));
  for (std::uint32_t i = 0; i < kCount; ++i) {
    // Some keys shared by several lengths, some lengths by several keys.
    records.push_back(Record(0x1000 + i / 3, texts[i].c_str(), 100 + i % 7));
  }
  for (std::uint32_t i = 0; i < kCount; ++i) {
    ASSERT_TRUE(table.AddRecords(&records[i], 1));
    if ((i & (i + 1)) != 0 && i + 1 != kCount) continue;  // check at 2^k - 1 and at the end
    for (std::uint32_t j = 0; j <= i; ++j) {
      ASSERT_TRUE(table.MayContain(records[j].weakKey)) << i << " " << j;
      ASSERT_TRUE(table.CandidatesOf(records[j].weakKey, records[j].length)) << i << " " << j;
      ASSERT_TRUE(ContainsText(table, records[j].weakKey, records[j].length, texts[j]))
          << i << " " << j;
    }
    EXPECT_GE(ChunkTablePeer::BucketCount(table), 5 * table.size());
  }
  EXPECT_FALSE(table.CandidatesOf(0x1000, 99));
  EXPECT_FALSE(ContainsText(table, 0x1000, 100, texts[1]));  // right text, other key
  EXPECT_FALSE(ContainsText(table, 0x1001, 104, texts[3]));  // right key and text, other length
  EXPECT_EQ(table.size(), kCount);
}

TEST(ChunkTableTest, ManyEntriesUnderOneKeyAreTellApartByDigestAndLength) {
  // 10,000 entries share one key and length; the one that names a chunk
  // comes last, an uppercase copy of it before, which can never match.
  ChunkTable table;
  std::vector<std::string> texts;
  for (std::uint32_t i = 0; i < 10'001; ++i) texts.push_back(DigestLike(i));
  std::string upper = texts[10'000];
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::vector<ChunkRecord> records;
  for (std::uint32_t i = 0; i < 10'000; ++i) records.push_back(Record(77, texts[i].c_str(), 64));
  records.push_back(Record(77, upper.c_str(), 64));
  records.push_back(Record(77, texts[10'000].c_str(), 64));
  ASSERT_TRUE(table.AddRecords(records.data(), static_cast<std::int32_t>(records.size())));
  EXPECT_TRUE(ContainsText(table, 77, 64, texts[10'000]));
  EXPECT_TRUE(ContainsText(table, 77, 64, texts[0]));
  EXPECT_FALSE(ContainsText(table, 77, 65, texts[10'000]));
  EXPECT_FALSE(ContainsText(table, 77, 64, DigestLike(20'000)));
  // Find still gives all of them in the order of adding, texts as given.
  const auto entries = table.Find(77);
  ASSERT_EQ(entries.size(), 10'002u);
  EXPECT_EQ(entries[0].digest, texts[0]);
  EXPECT_EQ(entries[10'000].digest, upper);
  EXPECT_EQ(entries[10'001].digest, texts[10'000]);
}

// The first entry of a key and length is compared first; whatever it is,
// the answer must be that of the whole table.
TEST(ChunkTableTest, ContainsWithCandidatesLooksPastTheFirstCandidate) {
  const std::string zeros(64, '0');  // the text of an all-zero digest
  const std::string upper = "ABCDEF";
  const std::string one = DigestLike(1), two = DigestLike(2);
  struct Record3 {
    std::uint64_t key;
    const std::string* text;
    std::uint64_t length;
  };
  struct Case {
    const char* what;
    std::vector<Record3> records;
    std::uint64_t key, length;
    const std::string* text;
    bool expected;
  } cases[] = {
      {"the first candidate is the chunk", {{5, &one, 8}, {5, &two, 8}}, 5, 8, &one, true},
      {"a later candidate is the chunk", {{5, &one, 8}, {5, &two, 8}}, 5, 8, &two, true},
      {"no candidate is the chunk", {{5, &one, 8}, {5, &two, 8}}, 5, 8, &zeros, false},
      // A text that is not 64 lowercase digits keeps zero bytes in place of
      // a digest; the all-zero digest must not match it.
      {"the first candidate's text is not canonical", {{5, &upper, 8}}, 5, 8, &zeros, false},
      {"a canonical zero text after one that is not",
       {{5, &upper, 8}, {5, &zeros, 8}},
       5,
       8,
       &zeros,
       true},
      {"the digest only under another length", {{5, &one, 9}, {5, &two, 8}}, 5, 8, &one, false},
      {"the digest only under another key", {{6, &one, 8}, {5, &two, 8}}, 5, 8, &one, false},
      {"no candidate at all", {{6, &one, 8}}, 5, 8, &one, false},
  };
  for (const Case& c : cases) {
    ChunkTable table;
    std::vector<ChunkRecord> records;
    for (const Record3& r : c.records) records.push_back(Record(r.key, r.text->c_str(), r.length));
    ASSERT_TRUE(table.AddRecords(records.data(), static_cast<std::int32_t>(records.size())));
    EXPECT_EQ(ContainsText(table, c.key, c.length, *c.text), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace ZVK::Testing
