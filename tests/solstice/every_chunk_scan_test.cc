// The every-chunk scan: held to a brute-force scan (every offset, every
// entry, the definitions of key and digest) over random tables and files,
// and checked on what a caller relies on: overlapping chunks, the order at
// one offset, runs of one byte, the sink stopping it, large reads.
#include "solstice/every_chunk_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "solstice/digest_text.h"
#include "solstice/weak_key.h"
#include "tests/solstice/scan_fixture.h"

namespace ZVK::Testing {
namespace {

using Platform::ChunkTable;

struct Hit {
  std::uint64_t offset;
  std::uint64_t entry;
  bool operator==(const Hit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Hit& hit) {
  return out << "(" << hit.offset << ", " << hit.entry << ")";
}

// Every window [p, min(p + n, S)) of `bytes`, every chunk of `chunks` in
// insertion order whose key, length and digest text are the window's.
std::vector<Hit> BruteForce(const std::vector<ReferenceChunk>& chunks, const Bytes& bytes,
                            std::uint64_t n) {
  std::vector<Hit> hits;
  if (n == 0) return hits;
  for (std::size_t p = 0; p < bytes.size(); ++p) {
    const std::size_t end = std::min<std::size_t>(bytes.size(), p + n);
    const Bytes window(bytes.begin() + p, bytes.begin() + end);
    const std::uint64_t key = ReferenceWeakKey(window);
    const std::string digest = Platform::DigestTextOf(window.data(), window.size());
    for (std::size_t e = 0; e < chunks.size(); ++e) {
      if (chunks[e].weakKey == key && chunks[e].length == window.size() &&
          chunks[e].digest == digest) {
        hits.push_back({p, e});
      }
    }
  }
  return hits;
}

// Records what the scan hands over, and stops it when told.
class RecordingSink final : public Platform::ChunkHitSink {
 public:
  std::vector<Hit> hits;
  std::vector<std::uint64_t> progress;
  // Hits delivered before each progress call.
  std::vector<std::size_t> hitsAtProgress;
  std::size_t stopAfterHits = SIZE_MAX;
  int stopAtProgress = -1;

  bool Found(const ChunkHit* batch, std::uint32_t count) override {
    EXPECT_GT(count, 0u);
    for (std::uint32_t i = 0; i < count; ++i) hits.push_back({batch[i].offset, batch[i].entry});
    return hits.size() < stopAfterHits;
  }
  bool Progress(std::uint64_t offset) override {
    progress.push_back(offset);
    hitsAtProgress.push_back(hits.size());
    return static_cast<int>(progress.size()) != stopAtProgress + 1;
  }
};

std::int64_t Scan(const ChunkTable& table, MemoryScanEnvironment& env, std::uint64_t n,
                  RecordingSink& sink, Platform::ScanPath path = BestPath()) {
  return Platform::ScanFileForEveryChunk(table, env, n, sink, path);
}

// A table of chunks of length n (with duplicates, same-key twins, a short
// chunk, uppercase and empty entries) and a file in which chunks lie at any
// phase, overlapping one another.
struct RandomCase {
  std::uint64_t n;
  ChunkSet set;
  Bytes file;
};

RandomCase MakeRandomCase(std::uint32_t seed) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  static constexpr std::uint64_t kLengths[] = {1, 2, 3, 5, 8, 16, 33, 64};
  RandomCase c{kLengths[pick(0, 7)], {}, {}};
  const std::size_t n = static_cast<std::size_t>(c.n);
  const int alphabet = pick(0, 2) == 0 ? 2 : 256;
  // The file first; the table takes windows of it, so chunks overlap.
  c.file = RandomBytes(random(), pick(0, 6 * static_cast<int>(n) + 20), alphabet);
  if (pick(0, 3) == 0)
    c.file.insert(c.file.begin() + pick(0, static_cast<int>(c.file.size())), 2 * n + 3,
                  static_cast<std::uint8_t>(pick(0, 1)));
  for (int i = pick(1, 6); i > 0; --i) {
    if (c.file.size() >= n && pick(0, 4) != 0) {
      const std::size_t at = pick(0, static_cast<int>(c.file.size() - n));
      const Bytes window(c.file.begin() + at, c.file.begin() + at + n);
      c.set.AddChunkOf(window);
      if (pick(0, 3) == 0) c.set.AddChunkOf(window);  // a duplicate record
    } else {
      c.set.AddChunkOf(RandomBytes(random(), n, alphabet));
    }
  }
  if (c.file.size() > 1 && pick(0, 1) == 0) {
    // A short chunk from the end of the file.
    const std::size_t length = pick(1, static_cast<int>(std::min(c.file.size(), n)));
    c.set.AddChunkOf(Bytes(c.file.end() - length, c.file.end()));
  }
  if (pick(0, 5) == 0) c.set.AddChunkOf(Bytes{});  // never reported
  if (!c.set.chunks().empty() && pick(0, 5) == 0) {
    ReferenceChunk upper = c.set.chunks()[0];
    for (char& ch : upper.digest) ch = static_cast<char>(std::toupper(ch));
    c.set.Add(upper.weakKey, upper.digest, upper.length);  // never matches
  }
  return c;
}

class EveryChunkDifferentialTest : public ::testing::TestWithParam<Platform::ScanPath> {
 protected:
  void SetUp() override {
    if (!Platform::ProcessorSupports(GetParam())) GTEST_SKIP() << "the processor lacks this path";
  }
};

TEST_P(EveryChunkDifferentialTest, AgreesWithTheBruteForceScan) {
  std::size_t totalHits = 0;
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    RandomCase c = MakeRandomCase(seed);
    ChunkTable table;
    c.set.FillTable(&table);
    // Whole reads, reads as short as a pipe's, and a read that fails.
    const int readKind = static_cast<int>(seed % 3);
    const std::uint32_t limit = 1 + seed % 7;
    const int failing = static_cast<int>(seed % 5);
    MemoryScanEnvironment env(c.file);
    Bytes visible = c.file;
    if (readKind == 1) env.LimitReadsTo(limit);
    if (readKind == 2) {
      env.LimitReadsTo(limit);
      env.FailRead(failing);
      visible.resize(std::min<std::size_t>(visible.size(), std::size_t{limit} * failing));
    }
    const std::vector<Hit> expected = BruteForce(c.set.chunks(), visible, c.n);
    RecordingSink sink;
    const std::int64_t count = Scan(table, env, c.n, sink, GetParam());
    ASSERT_EQ(sink.hits, expected) << "seed " << seed << " n " << c.n << " size " << c.file.size();
    ASSERT_EQ(count, static_cast<std::int64_t>(expected.size())) << "seed " << seed;
    totalHits += expected.size();
  }
  EXPECT_GT(totalHits, 800u);
}

INSTANTIATE_TEST_SUITE_P(EveryPath, EveryChunkDifferentialTest,
                         ::testing::ValuesIn(Platform::kAllScanPaths),
                         [](const auto& info) { return Platform::ScanPathName(info.param); });

// Two files' chunks in one table: the second file's chunks lie across the
// first's. The every-chunk scan finds both sets; the rolling scan keeps in
// step with the first and finds none of the second.
TEST(EveryChunkScanTest, FindsChunksThatLieAcrossOtherChunks) {
  constexpr std::size_t n = 64;
  const Bytes data = RandomBytes(5, 6 * n);
  ChunkSet set;
  for (std::size_t at = 0; at + n <= data.size(); at += n) {
    set.AddChunkOf(Bytes(data.begin() + at, data.begin() + at + n));  // entries 0..5
  }
  for (std::size_t at = 10; at + n <= data.size(); at += n) {
    set.AddChunkOf(Bytes(data.begin() + at, data.begin() + at + n));  // entries 6..10
  }
  ChunkTable table;
  set.FillTable(&table);
  MemoryScanEnvironment env(data);
  RecordingSink sink;
  Scan(table, env, n, sink);
  std::vector<Hit> expected;
  for (std::uint64_t i = 0; i < 6; ++i) {
    expected.push_back({i * n, i});
    if (i < 5) expected.push_back({i * n + 10, 6 + i});
  }
  EXPECT_EQ(sink.hits, expected);
  MemoryScanEnvironment rollingEnv(data);
  EXPECT_EQ(RunScan(table, rollingEnv, n, false).matches.size(), 6u);
}

TEST(EveryChunkScanTest, EntriesOfOneChunkComeInTheOrderOfAdding) {
  constexpr std::size_t n = 16;
  const Bytes a = RandomBytes(6, n), b = RandomBytes(7, n);
  ChunkSet set;
  set.AddChunkOf(a);                                  // 0
  set.AddChunkOf(b);                                  // 1
  set.AddChunkOf(a);                                  // 2
  set.Add(Platform::WeakKeyOf(a.data(), n), "x", n);  // 3: same key, another text
  set.AddChunkOf(a);                                  // 4
  ChunkTable table;
  set.FillTable(&table);
  // And more in a second batch, which rehashes the indexes.
  ChunkSet more;
  for (int i = 0; i < 40; ++i) more.AddChunkOf(RandomBytes(100 + i, n));
  more.AddChunkOf(a);  // 45
  more.FillTable(&table);
  MemoryScanEnvironment env(Concat({b, a}));
  RecordingSink sink;
  Scan(table, env, n, sink);
  EXPECT_EQ(sink.hits, (std::vector<Hit>{{0, 1}, {16, 0}, {16, 2}, {16, 4}, {16, 45}}));
}

TEST(EveryChunkScanTest, ARunOfOneByteIsHashedOncePerLength) {
  constexpr std::size_t n = 32;
  const Bytes zeros(n, 0);
  ChunkSet set;
  set.AddChunkOf(zeros);
  ChunkTable table;
  set.FillTable(&table);
  const Bytes file = Concat({RandomBytes(8, 5), Bytes(3000, 0), RandomBytes(9, 5)});
  MemoryScanEnvironment env(file);
  RecordingSink sink;
  Scan(table, env, n, sink);
  // A hit at every offset of the run that leaves room for n zeros.
  ASSERT_EQ(sink.hits.size(), 3000 - n + 1);
  EXPECT_EQ(sink.hits.front(), (Hit{5, 0}));
  EXPECT_EQ(sink.hits.back(), (Hit{5 + 3000 - n, 0}));
  EXPECT_LE(env.hashes(), 2);
}

TEST(EveryChunkScanTest, ReadsLargeBlocksAndDeliversHitsBeforeEachProgressCall) {
  constexpr std::size_t n = 4096;
  const Bytes file = RandomBytes(10, 3 * Platform::kEveryChunkReadSize + 1000);
  ChunkSet set;
  for (std::size_t at : {std::size_t{0}, std::size_t{1500000}, file.size() - n}) {
    set.AddChunkOf(Bytes(file.begin() + at, file.begin() + at + n));
  }
  ChunkTable table;
  set.FillTable(&table);
  MemoryScanEnvironment env(file);
  RecordingSink sink;
  EXPECT_EQ(Scan(table, env, n, sink), 3);
  EXPECT_EQ(sink.hits, (std::vector<Hit>{{0, 0}, {1500000, 1}, {file.size() - n, 2}}));
  // Four blocks of 1 MiB and the read that finds the end.
  EXPECT_EQ(env.reads(), 5);
  ASSERT_EQ(sink.progress.size(), 3u);
  for (std::size_t i = 0; i < sink.progress.size(); ++i) {
    std::size_t below = 0;
    for (const Hit& hit : sink.hits) below += hit.offset < sink.progress[i] ? 1 : 0;
    EXPECT_EQ(sink.hitsAtProgress[i], below) << "progress call " << i;
  }
}

TEST(EveryChunkScanTest, TheSinkStopsTheScan) {
  constexpr std::size_t n = 8;
  const Bytes a = RandomBytes(11, n);
  ChunkSet set;
  set.AddChunkOf(a);
  ChunkTable table;
  set.FillTable(&table);
  Bytes file;
  for (int i = 0; i < 2000; ++i) file = Concat({file, a});
  {
    MemoryScanEnvironment env(file);
    RecordingSink sink;
    sink.stopAfterHits = 1;
    // The batch that held the stopping hit counts; nothing after it comes.
    const std::int64_t count = Scan(table, env, n, sink);
    EXPECT_EQ(count, static_cast<std::int64_t>(sink.hits.size()));
    EXPECT_LT(sink.hits.size(), 2000u);
  }
  {
    Bytes big = Concat({RandomBytes(12, 2 * Platform::kEveryChunkReadSize), a});
    MemoryScanEnvironment env(big);
    RecordingSink sink;
    sink.stopAtProgress = 0;
    Scan(table, env, n, sink);
    EXPECT_EQ(sink.progress.size(), 1u);
    EXPECT_TRUE(sink.hits.empty());
  }
}

TEST(EveryChunkScanTest, EdgeCases) {
  ChunkSet set;
  set.AddChunkOf(Bytes{});
  const Bytes five = RandomBytes(13, 5);
  set.AddChunkOf(five);
  ChunkTable table;
  set.FillTable(&table);
  struct Case {
    const char* what;
    Bytes file;
    std::uint64_t n;
    std::int64_t result;
    std::vector<Hit> hits;
  };
  const Case cases[] = {
      {"an empty file reports no empty chunk", {}, 8, 0, {}},
      {"a file shorter than n is one window, then shorter ones", five, 8, 1, {{0, 1}}},
      {"the short chunk at the end of a longer file",
       Concat({RandomBytes(14, 20), five}),
       8,
       1,
       {{20, 1}}},
      {"n = 0 reads nothing", five, 0, 0, {}},
      {"n of 2^32 is refused", five, std::uint64_t{1} << 32, -1, {}},
  };
  for (const Case& c : cases) {
    MemoryScanEnvironment env(c.file);
    RecordingSink sink;
    EXPECT_EQ(Scan(table, env, c.n, sink), c.result) << c.what;
    EXPECT_EQ(sink.hits, c.hits) << c.what;
    if (c.n == 0 || c.result < 0) {
      EXPECT_EQ(env.reads(), 0) << c.what;
    }
  }
}

}  // namespace
}  // namespace ZVK::Testing
