// The file chunk scan: held to the plain reference scan over random tables
// and files, and checked on the cases whose results a caller relies on.
#include "solstice/chunk_scan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "solstice/digest_text.h"
#include "solstice/weak_key.h"
#include "tests/solstice/scan_fixture.h"

namespace ZVK::Testing {
namespace {

using Platform::ChunkTable;

// Same weak key, other bytes: +1, -2, +1 on three neighbours keeps both A and
// B (the weights k-i+1 change linearly), so only the digest tells them apart.
Bytes SameKeyOtherBytes(Bytes bytes, std::size_t at) {
  bytes[at] += 1;
  bytes[at + 1] -= 2;
  bytes[at + 2] += 1;
  return bytes;
}

std::string ToUpper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// One random case: a table of chunks of length n with the usual companions
// (a short last chunk, same-key twins, duplicates, uppercase texts, entries
// of other lengths) and a file made of table chunks, twins, junk, inserted
// and changed bytes.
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
  static constexpr std::uint64_t kLengths[] = {1, 2, 3, 4, 7, 16, 31, 64, 100};
  RandomCase c{kLengths[pick(0, 8)], {}, {}};
  const std::size_t n = static_cast<std::size_t>(c.n);
  // A small alphabet makes junk windows collide with chunks' weak keys.
  const int alphabet = pick(0, 2) == 0 ? 2 : 256;
  std::vector<Bytes> chunks;
  for (int i = pick(1, 5); i > 0; --i) chunks.push_back(RandomBytes(random(), n, alphabet));
  const Bytes shortChunk = RandomBytes(random(), pick(0, static_cast<int>(n) - 1), alphabet);
  for (const Bytes& chunk : chunks) {
    if (n >= 3 && pick(0, 2) == 0) {
      // A twin entered before the real chunk is visited first and must lose.
      c.set.AddChunkOf(SameKeyOtherBytes(chunk, pick(0, static_cast<int>(n) - 3)));
    }
    c.set.AddChunkOf(chunk);
    if (pick(0, 4) == 0) c.set.AddChunkOf(chunk);  // a duplicate record
  }
  if (pick(0, 1) == 0) c.set.AddChunkOf(shortChunk);
  if (pick(0, 4) == 0) c.set.AddChunkOf(RandomBytes(random(), n + 1, alphabet));  // never matches
  if (pick(0, 4) == 0) {
    const Bytes& chunk = chunks[0];
    c.set.Add(Platform::WeakKeyOf(chunk.data(), n),
              ToUpper(Platform::DigestTextOf(chunk.data(), n)), n);
  }
  if (pick(0, 5) == 0) c.set.AddChunkOf(Bytes{});  // the empty chunk

  for (int piece = pick(0, 8); piece > 0; --piece) {
    switch (pick(0, 5)) {
      case 0:
      case 1:
      case 2: {
        Bytes chunk = chunks[pick(0, static_cast<int>(chunks.size()) - 1)];
        if (pick(0, 5) == 0) chunk[pick(0, static_cast<int>(n) - 1)] ^= 0x40;  // a changed byte
        c.file.insert(c.file.end(), chunk.begin(), chunk.end());
        break;
      }
      case 3:
        if (n >= 3) {
          const Bytes twin = SameKeyOtherBytes(chunks[0], pick(0, static_cast<int>(n) - 3));
          c.file.insert(c.file.end(), twin.begin(), twin.end());
        }
        break;
      default: {
        const Bytes junk = RandomBytes(random(), pick(1, 2 * static_cast<int>(n) + 3), alphabet);
        c.file.insert(c.file.end(), junk.begin(), junk.end());
        break;
      }
    }
  }
  if (pick(0, 1) == 0) c.file.insert(c.file.end(), shortChunk.begin(), shortChunk.end());
  return c;
}

// Once per mode and code path: every path must give the plain scan's
// matches, progress values and reads.
class DifferentialTest : public ::testing::TestWithParam<std::tuple<bool, Platform::ScanPath>> {
 protected:
  void SetUp() override {
    if (!Platform::ProcessorSupports(std::get<1>(GetParam()))) {
      GTEST_SKIP() << "the processor lacks " << Platform::ScanPathName(std::get<1>(GetParam()));
    }
  }
};

TEST_P(DifferentialTest, AgreesWithThePlainScanOnRandomTablesAndFiles) {
  const bool aligned = std::get<0>(GetParam());
  const Platform::ScanPath path = std::get<1>(GetParam());
  std::size_t totalMatches = 0;
  for (std::uint32_t seed = 1; seed <= 600; ++seed) {
    RandomCase c = MakeRandomCase(seed);
    ChunkTable table;
    c.set.FillTable(&table);
    // Reads as a regular file gives them, shorter reads as from a pipe, and
    // a read that fails in the middle of the file.
    std::mt19937 random(seed * 7919);
    const int readKind = static_cast<int>(seed % 3);
    const std::uint32_t limit = 1 + random() % static_cast<std::uint32_t>(c.n);
    const int failing = static_cast<int>(random() % 6);
    auto configure = [&](MemoryScanEnvironment& env) {
      if (readKind == 1) env.LimitReadsTo(limit);
      if (readKind == 2) env.FailRead(failing);
    };
    MemoryScanEnvironment referenceEnv(c.file);
    configure(referenceEnv);
    const ReferenceResult expected = ReferenceScan(c.set.chunks(), referenceEnv, c.n, aligned);
    MemoryScanEnvironment env(c.file);
    configure(env);
    const ScanResult actual = RunScan(table, env, c.n, aligned, path);
    ASSERT_EQ(actual.matches, expected.matches)
        << "seed " << seed << " n " << c.n << " file size " << c.file.size();
    ASSERT_EQ(actual.progress, expected.progress) << "seed " << seed;
    ASSERT_EQ(env.reads(), referenceEnv.reads()) << "seed " << seed;
    ASSERT_TRUE(actual.restUntouched) << "seed " << seed;
    totalMatches += expected.matches.size();
  }
  // The generator must give the scans something to find.
  EXPECT_GT(totalMatches, 600u);
}

INSTANTIATE_TEST_SUITE_P(BothModesEveryPath, DifferentialTest,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::ValuesIn(Platform::kAllScanPaths)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Aligned_" : "Rolling_") +
                                  Platform::ScanPathName(std::get<1>(info.param));
                         });

// ------------------------------------------------------------ the cases

constexpr std::uint64_t kN = 8;

struct ChunkFile {
  Bytes a = RandomBytes(11, kN);
  Bytes b = RandomBytes(12, kN);
  Bytes c = RandomBytes(13, kN);
  Bytes last = RandomBytes(14, 5);
  ChunkSet set;
  ChunkTable table;
  ChunkFile() {
    for (const Bytes* chunk : {&a, &b, &c, &last}) set.AddChunkOf(*chunk);
    set.FillTable(&table);
  }
  std::string Digest(const Bytes& bytes) const {
    return Platform::DigestTextOf(bytes.data(), bytes.size());
  }
};

TEST(ChunkScanTest, FindsEveryChunkOfAFileMadeOfTableChunksInBothModes) {
  ChunkFile f;
  const Bytes file = Concat({f.a, f.b, f.c, f.last});
  for (const bool aligned : {false, true}) {
    MemoryScanEnvironment env(file);
    const ScanResult result = RunScan(f.table, env, kN, aligned);
    const std::vector<ReferenceMatch> expected = {
        {f.Digest(f.a), 0}, {f.Digest(f.b), 8}, {f.Digest(f.c), 16}, {f.Digest(f.last), 24}};
    EXPECT_EQ(result.matches, expected) << "aligned " << aligned;
    EXPECT_EQ(result.progress, (std::vector<std::uint64_t>{8, 16, 24})) << "aligned " << aligned;
  }
}

TEST(ChunkScanTest, InsertedBytesShiftLaterChunksForTheRollingModeOnly) {
  ChunkFile f;
  for (const std::size_t inserted : {1u, 3u, 8u}) {
    Bytes first = f.a;
    first.insert(first.begin() + 2, inserted, 0x55);
    const Bytes file = Concat({first, f.b, f.c, f.last});
    const std::uint64_t shift = inserted;
    MemoryScanEnvironment rollingEnv(file);
    EXPECT_EQ(RunScan(f.table, rollingEnv, kN, false).matches,
              (std::vector<ReferenceMatch>{{f.Digest(f.b), 8 + shift},
                                           {f.Digest(f.c), 16 + shift},
                                           {f.Digest(f.last), 24 + shift}}))
        << inserted;
    MemoryScanEnvironment alignedEnv(file);
    const ScanResult aligned = RunScan(f.table, alignedEnv, kN, true);
    if (inserted % kN == 0) {
      EXPECT_EQ(aligned.matches.size(), 3u) << inserted;
    } else {
      EXPECT_TRUE(aligned.matches.empty()) << inserted;
    }
  }
}

TEST(ChunkScanTest, ShrinkFindsTheShortLastChunkBehindChangedBytes) {
  ChunkFile f;
  Bytes changed = f.c;
  changed[7] ^= 0xFF;
  const Bytes file = Concat({f.a, f.b, changed, f.last});
  MemoryScanEnvironment env(file);
  EXPECT_EQ(RunScan(f.table, env, kN, false).matches,
            (std::vector<ReferenceMatch>{
                {f.Digest(f.a), 0}, {f.Digest(f.b), 8}, {f.Digest(f.last), 24}}));
}

TEST(ChunkScanTest, RepeatedChunkIsReportedEachTime) {
  ChunkFile f;
  MemoryScanEnvironment env(Concat({f.a, f.a, f.a}));
  EXPECT_EQ(
      RunScan(f.table, env, kN, false).matches,
      (std::vector<ReferenceMatch>{{f.Digest(f.a), 0}, {f.Digest(f.a), 8}, {f.Digest(f.a), 16}}));
}

TEST(ChunkScanTest, ShortFilesAreOneWindowWithoutProgress) {
  ChunkSet set;
  set.AddChunkOf(Bytes{});
  const Bytes five = RandomBytes(3, 5);
  set.AddChunkOf(five);
  const Bytes eight = RandomBytes(4, 8);
  set.AddChunkOf(eight);
  ChunkTable table;
  set.FillTable(&table);
  struct Case {
    const char* what;
    Bytes file;
    std::vector<ReferenceMatch> expected;
  } cases[] = {
      {"empty file: the empty window", {}, {{Platform::DigestTextOf(nullptr, 0), 0}}},
      {"shorter than n", five, {{Platform::DigestTextOf(five.data(), 5), 0}}},
      {"exactly n", eight, {{Platform::DigestTextOf(eight.data(), 8), 0}}},
      {"exactly n, no match, no shrink", RandomBytes(5, 8), {}},
  };
  for (const Case& c : cases) {
    for (const bool aligned : {false, true}) {
      MemoryScanEnvironment env(c.file);
      const ScanResult result = RunScan(table, env, kN, aligned);
      EXPECT_EQ(result.matches, c.expected) << c.what << ", aligned " << aligned;
      EXPECT_TRUE(result.progress.empty()) << c.what;
    }
  }
}

TEST(ChunkScanTest, EntriesOfOtherLengthsMatchOnlyWindowsOfTheirLength) {
  const Bytes file = RandomBytes(21, 40);
  ChunkSet set;
  set.Add(Platform::WeakKeyOf(file.data() + 4, 9), Platform::DigestTextOf(file.data() + 4, 9), 9);
  set.Add(Platform::WeakKeyOf(file.data() + 4, 6), Platform::DigestTextOf(file.data() + 4, 6), 6);
  const Bytes tail(file.end() - 6, file.end());
  set.AddChunkOf(tail);
  ChunkTable table;
  set.FillTable(&table);
  MemoryScanEnvironment env(file);
  // Neither entry from offset 4 is found, the short one only at the end.
  EXPECT_EQ(RunScan(table, env, kN, false).matches,
            (std::vector<ReferenceMatch>{{Platform::DigestTextOf(tail.data(), 6), 34}}));
}

TEST(ChunkScanTest, ProgressStoppingAtItsFirstCallKeepsTheFirstBlocksMatches) {
  ChunkFile f;
  ProgressRecorder::stopAtCall = 0;
  MemoryScanEnvironment env(Concat({f.a, f.b, f.c}));
  const ScanResult result = RunScan(f.table, env, kN, false);
  ProgressRecorder::stopAtCall = -1;
  EXPECT_EQ(result.matches, (std::vector<ReferenceMatch>{{f.Digest(f.a), 0}}));
  EXPECT_EQ(result.progress, (std::vector<std::uint64_t>{8}));
}

TEST(ChunkScanTest, NullProgressScansToTheEnd) {
  ChunkFile f;
  const Bytes file = Concat({f.a, RandomBytes(9, 3), f.b, f.c, f.last});
  MemoryScanEnvironment withEnv(file);
  const ScanResult with = RunScan(f.table, withEnv, kN, false, true);
  MemoryScanEnvironment withoutEnv(file);
  const ScanResult without = RunScan(f.table, withoutEnv, kN, false, false);
  EXPECT_EQ(without.matches.size(), 4u);
  EXPECT_EQ(without.matches, with.matches);
  EXPECT_TRUE(without.progress.empty());
}

TEST(ChunkScanTest, ZeroChunkOfTenMillionBytesIsNamedWithoutHashing) {
  ChunkSet set;
  set.Add(0, Platform::kZeroChunkDigest, Platform::kZeroChunkLength);
  ChunkTable table;
  set.FillTable(&table);
  MemoryScanEnvironment env(Bytes(Platform::kZeroChunkLength, 0));
  const ScanResult result = RunScan(table, env, Platform::kZeroChunkLength, false);
  EXPECT_EQ(result.matches, (std::vector<ReferenceMatch>{{Platform::kZeroChunkDigest, 0}}));
  EXPECT_EQ(env.hashes(), 0);
}

TEST(ChunkScanTest, WindowOfOneRepeatedByteIsHashedOncePerValue) {
  // A run of one byte value gives the same window at every offset; its
  // digest is reused, but only for a window that really is that run.
  const Bytes zeros(kN, 0), ones(kN, 0xFF), sixteens(kN, 0x10);
  const Bytes twin = SameKeyOtherBytes(sixteens, 2);  // the key of `sixteens`, other bytes
  const auto repeat = [](const Bytes& bytes, int times) {
    Bytes file;
    for (int i = 0; i < times; ++i) file.insert(file.end(), bytes.begin(), bytes.end());
    return file;
  };
  const std::string otherDigest = Platform::DigestTextOf(twin.data(), twin.size());
  struct Case {
    const char* what;
    std::vector<ReferenceChunk> chunks;
    Bytes file;
    int hashes[2];  // rolling, aligned
  } cases[] = {
      {"a run that matches nothing under its key",
       {{Platform::WeakKeyOf(zeros.data(), kN), otherDigest, kN}},
       repeat(zeros, 8),
       {1, 1}},
      {"a run that is a chunk, matched again and again",
       {{Platform::WeakKeyOf(zeros.data(), kN), Platform::DigestTextOf(zeros.data(), kN), kN}},
       repeat(zeros, 8),
       {1, 1}},
      {"runs of two values, both chunks",
       {{Platform::WeakKeyOf(zeros.data(), kN), Platform::DigestTextOf(zeros.data(), kN), kN},
        {Platform::WeakKeyOf(ones.data(), kN), Platform::DigestTextOf(ones.data(), kN), kN}},
       Concat({repeat(zeros, 3), repeat(ones, 3)}),
       {2, 2}},
      {"a run at the end, shrunk to a shorter chunk of it",
       {{Platform::WeakKeyOf(zeros.data(), kN), otherDigest, kN},
        {Platform::WeakKeyOf(zeros.data(), 5), Platform::DigestTextOf(zeros.data(), 5), 5}},
       repeat(zeros, 2),
       {2, 1}},
      // Rolling, the windows at 5, 6 and 7 hold part of the twin's change
      // and have the key as well: hashed like the run and the twin.
      {"a window with the run's key and length but other bytes",
       {{Platform::WeakKeyOf(sixteens.data(), kN), otherDigest, kN}},
       Concat({sixteens, twin}),
       {5, 2}},
  };
  for (const Case& c : cases) {
    for (const bool aligned : {false, true}) {
      ChunkSet set;
      for (const ReferenceChunk& chunk : c.chunks)
        set.Add(chunk.weakKey, chunk.digest, chunk.length);
      ChunkTable table;
      set.FillTable(&table);
      MemoryScanEnvironment referenceEnv(c.file);
      const ReferenceResult expected = ReferenceScan(set.chunks(), referenceEnv, kN, aligned);
      MemoryScanEnvironment env(c.file);
      EXPECT_EQ(RunScan(table, env, kN, aligned).matches, expected.matches)
          << c.what << ", aligned " << aligned;
      EXPECT_EQ(env.hashes(), c.hashes[aligned ? 1 : 0]) << c.what << ", aligned " << aligned;
    }
  }
}

TEST(ChunkScanTest, WrittenElementGetsItsOldBlockFreedAndANewOne) {
  ChunkFile f;
  MemoryScanEnvironment env(Concat({f.a, f.b}));
  std::vector<ChunkMatch> elements(3);
  char* old = env.NewBlock();
  elements[0].digest = old;
  const ScanResult result = RunScan(f.table, env, kN, false, true, &elements);
  ASSERT_EQ(result.count, 2);
  EXPECT_EQ(env.freed(), (std::vector<const void*>{old}));
  EXPECT_TRUE(env.IsLiveBlock(elements[0].digest));
  EXPECT_EQ(result.matches[0], (ReferenceMatch{f.Digest(f.a), 0}));
  EXPECT_EQ(env.liveBlocks(), 2u);
}

TEST(ChunkScanTest, FailedDigestAllocationLeavesTheDigestNullButCountsTheMatch) {
  ChunkFile f;
  MemoryScanEnvironment env(Concat({f.a, f.b}));
  env.FailAllocations();
  const ScanResult result = RunScan(f.table, env, kN, false);
  EXPECT_EQ(result.matches, (std::vector<ReferenceMatch>{{"", 0}, {"", 8}}));
}

TEST(ChunkScanTest, ZeroChunkLengthLooksUpTheEmptyWindowOnceAndReadsNothing) {
  ChunkSet set;
  set.AddChunkOf(Bytes{});
  ChunkTable table;
  set.FillTable(&table);
  for (const bool aligned : {false, true}) {
    MemoryScanEnvironment env(RandomBytes(1, 20));
    const ScanResult result = RunScan(table, env, 0, aligned);
    EXPECT_EQ(result.matches,
              (std::vector<ReferenceMatch>{{Platform::DigestTextOf(nullptr, 0), 0}}));
    EXPECT_EQ(env.reads(), 0);
    EXPECT_TRUE(result.progress.empty());
  }
}

TEST(ChunkScanTest, FailuresBeforeScanningReturnZeroWithNothingWritten) {
  ChunkFile f;
  const Bytes file = Concat({f.a, f.b});
  MemoryScanEnvironment sizeFails(file);
  sizeFails.FailSizeQuery();
  const ScanResult noSize = RunScan(f.table, sizeFails, kN, false);
  EXPECT_EQ(noSize.count, 0);
  EXPECT_TRUE(noSize.restUntouched);
  EXPECT_EQ(sizeFails.reads(), 0);
  // A window of 2^32 bytes cannot be read in one request: treated as
  // buffers that cannot be had.
  MemoryScanEnvironment tooLong(file);
  const ScanResult huge = RunScan(f.table, tooLong, std::uint64_t{1} << 32, false);
  EXPECT_EQ(huge.count, 0);
  EXPECT_TRUE(huge.restUntouched);
  EXPECT_EQ(tooLong.reads(), 0);
}

TEST(ChunkScanTest, FileThatGrewDuringTheScanGetsNoMoreElementsThanTheCallerProvided) {
  ChunkFile f;
  // The size says two chunks; the content holds six.
  const Bytes file = Concat({f.a, f.b, f.c, f.a, f.b, f.c});
  for (const bool aligned : {false, true}) {
    MemoryScanEnvironment env(file);
    env.ReportSize(2 * kN);
    std::vector<ChunkMatch> elements(3 + 4);  // floor(16 / 8) + 1, and spares
    for (ChunkMatch& element : elements) element.offset = 77;
    const ScanResult result = RunScan(f.table, env, kN, aligned, true, &elements);
    EXPECT_LE(result.count, 3) << aligned;
    EXPECT_TRUE(result.restUntouched) << aligned;
  }
}

TEST(ChunkScanTest, FailingReadsThatCutWindowsShortStillWriteNoMoreThanTheBound) {
  // Every other read fails, so each window holds one byte and the one-byte
  // chunk matches at every offset: far more matches than floor(S / n) + 1.
  ChunkSet set;
  set.AddChunkOf(Bytes{'x'});
  ChunkTable table;
  set.FillTable(&table);
  MemoryScanEnvironment env(Bytes(2 * kN, 'x'));
  env.LimitReadsTo(1);
  env.FailRead(0);
  for (int i = 3; i < 64; i += 2) env.FailRead(i);
  std::vector<ChunkMatch> elements(3 + 4);
  const ScanResult result = RunScan(table, env, kN, false, true, &elements);
  EXPECT_EQ(result.count, 3);
  const Bytes x{'x'};
  const std::string digest = Platform::DigestTextOf(x.data(), 1);
  EXPECT_EQ(result.matches, (std::vector<ReferenceMatch>{{digest, 0}, {digest, 1}, {digest, 2}}));
  EXPECT_TRUE(result.restUntouched);
}

TEST(ChunkScanTest, WindowThatStraddlesTheRingsEndIsHashedInOrder) {
  // After junk the window's oldest byte sits in the middle of the ring, so
  // its digest is fed in two pieces.
  ChunkFile f;
  const Bytes file = Concat({RandomBytes(31, 3), f.b, f.c});
  MemoryScanEnvironment env(file);
  EXPECT_EQ(RunScan(f.table, env, kN, false).matches,
            (std::vector<ReferenceMatch>{{f.Digest(f.b), 3}, {f.Digest(f.c), 11}}));
}

TEST(ChunkScanConcurrencyTest, ScansThatRaceLoadsSeeTheTableOfABatchBoundary) {
  // The file holds chunks a0..a3 and then b0..b7; the table starts with the
  // a chunks, and a loader adds the b chunks one per call while scans run on
  // four threads. Every scan must see the table whole as of some call: all
  // a chunks and a prefix b0..b(j-1) of the b chunks, never a torn table.
  constexpr std::uint64_t kLength = 64;
  std::vector<Bytes> a, b;
  for (std::uint32_t i = 0; i < 4; ++i) a.push_back(RandomBytes(500 + i, kLength));
  for (std::uint32_t i = 0; i < 8; ++i) b.push_back(RandomBytes(600 + i, kLength));
  Bytes file;
  for (const auto* group : {&a, &b}) {
    for (const Bytes& chunk : *group) file.insert(file.end(), chunk.begin(), chunk.end());
  }
  ChunkTable table;
  ChunkSet first;
  for (const Bytes& chunk : a) first.AddChunkOf(chunk);
  first.FillTable(&table);
  std::vector<ChunkSet> later(b.size());
  for (std::size_t i = 0; i < b.size(); ++i) later[i].AddChunkOf(b[i]);

  std::atomic<bool> loaded{false};
  std::atomic<int> badScans{0};
  std::atomic<int> scans{0};
  const auto scanner = [&](Platform::ScanPath path) {
    // At least a few scans after the last load, so the final table is seen.
    for (int after = 0; after < 3;) {
      if (loaded.load()) ++after;
      MemoryScanEnvironment env(file);
      std::vector<ChunkMatch> elements(file.size() / kLength + 1);
      const std::int32_t count =
          Platform::ScanFileForChunks(table, env, kLength, elements.data(), nullptr, false, path);
      // Matches at 0, 64, ... in order: the first 4 + j chunks of the file.
      bool whole = count >= 4;
      for (std::int32_t i = 0; i < count; ++i) {
        whole = whole && elements[i].offset == static_cast<std::uint64_t>(i) * kLength;
        env.FreeText(elements[i].digest);
      }
      if (!whole) ++badScans;
      ++scans;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back(scanner, t % 2 == 0 ? BestPath() : Platform::ScanPath::kPortable);
  }
  for (const ChunkSet& set : later) set.FillTable(&table);
  loaded = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(badScans.load(), 0);
  EXPECT_GE(scans.load(), 12);
  // After the loads every chunk is found.
  MemoryScanEnvironment env(file);
  EXPECT_EQ(RunScan(table, env, kLength, false).matches.size(), a.size() + b.size());
}

}  // namespace
}  // namespace ZVK::Testing
