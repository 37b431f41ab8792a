// The exports of the built SolsticeNative library, called as a host would:
// real files opened through the OS layer, digest texts freed with the task
// allocator. The chunk table is process-wide and only grows, so every test
// adds chunks of its own that no other test's files contain.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/caller_file.h"
#include "os/process_info.h"
#include "os/task_allocator.h"
#include "solstice/digest_text.h"
#include "solstice/scan_path.h"
#include "solstice/solstice_native.h"
#include "solstice/weak_key.h"
#include "tests/solstice/memory_scan_environment.h"
#include "tests/solstice/reference_scanner.h"
#include "tests/solstice/scan_fixture.h"

namespace ZVK::Testing {
namespace {

// The progress callback of ChunksInFile gets no context pointer, so the count has to live in a
// global. A test that checks it sets it to 0 just before the scan it measures.
int progressCalls = 0;
std::uint8_t SOLSTICE_CALL CountProgress(std::uint64_t) {
  ++progressCalls;
  return 1;
}

// The stream in the constructor is a temporary, so it is flushed and closed at the end of that
// statement and a scan that opens the file next sees all of it. The object has to outlive the
// scans of its path, because the destructor removes the file.
class TempFile {
 public:
  explicit TempFile(const Bytes& content) {
    static int counter = 0;
    // The process id keeps two runs at once (another build tree, a
    // memcheck run) from sharing a file.
    path_ = std::filesystem::temp_directory_path() /
            ("solstice_exports_test_" + std::to_string(Os::CurrentProcessId()) + "_" +
             std::to_string(++counter) + ".bin");
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()),
               static_cast<std::streamsize>(content.size()));
  }
  ~TempFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

struct Chunk {
  Bytes bytes;
  std::string digest;
};

// Each test passes seeds that no other test here uses, such as 101 to 103 or 301 to 324. A reused
// seed could put a chunk of one test into the file of another, and the process-wide table would
// then report it there.
Chunk MakeChunk(std::uint32_t seed, std::size_t size) {
  Chunk chunk{RandomBytes(seed, size), ""};
  chunk.digest = Platform::DigestTextOf(chunk.bytes.data(), chunk.bytes.size());
  return chunk;
}

// The record borrows the digest text: record.digest points into chunk.digest. The chunk must stay
// alive, unmoved and unchanged until the record has been handed to the library, so never pass a
// temporary.
ChunkRecord RecordOf(const Chunk& chunk) {
  ChunkRecord record{};
  record.weakKey = Platform::WeakKeyOf(chunk.bytes.data(), chunk.bytes.size());
  record.digest = chunk.digest.c_str();
  record.length = chunk.bytes.size();
  return record;
}

struct Found {
  std::string digest;
  std::uint64_t offset;
  bool operator==(const Found&) const = default;
};

// ChunksInFile is not told how large the match array is, so room must cover every match the file
// can give. Too small a value lets the scan write past the vector.
std::vector<Found> ScanFile(const std::string& path, std::uint64_t n, bool aligned,
                            std::size_t room) {
  std::uint32_t error = 0;
  const Os::NativeFile file = Os::OpenFileForReading(path, &error);
  // ASSERT_NE cannot be used in a function that returns a value. After a failed open the scan
  // still runs on the invalid handle, for which ChunksInFile returns 0, so the result is an empty
  // list.
  EXPECT_NE(file, Os::kInvalidNativeFile) << error;
  std::vector<ChunkMatch> matches(room);
  const std::int32_t count = ChunksInFile(reinterpret_cast<void*>(file), n, matches.data(),
                                          &CountProgress, aligned ? 1 : 0);
  Os::CloseFile(file);
  std::vector<Found> found;
  for (std::int32_t i = 0; i < count; ++i) {
    found.push_back({matches[i].digest ? matches[i].digest : "", matches[i].offset});
    // Each digest is a block of its own that the caller owns. It is freed only after the line
    // above has copied its text into a std::string.
    Os::TaskMemFree(matches[i].digest);
  }
  return found;
}

TEST(SolsticeExportsTest, TestPassthroughReturnsTheSameBits) {
  int local = 0;
  for (const std::uintptr_t value :
       {std::uintptr_t{0}, reinterpret_cast<std::uintptr_t>(&local), ~std::uintptr_t{0}}) {
    EXPECT_EQ(TestPassthrough(value), value);
  }
}

TEST(SolsticeExportsTest, IsSSE42OrLaterAgreesWithTheCompilersView) {
  __builtin_cpu_init();
  // __builtin_cpu_supports answers yes with some nonzero int, not necessarily 1, so it is reduced
  // to true or false before the comparison.
  EXPECT_EQ(IsSSE42OrLater(), __builtin_cpu_supports("sse4.2") != 0);
}

TEST(SolsticeExportsTest, InvalidHandleReturnsZeroWithoutProgress) {
  progressCalls = 0;
  // The element starts zeroed, so a digest that is still null after the call shows that the scan
  // wrote no match.
  ChunkMatch match{};
  EXPECT_EQ(
      ChunksInFile(reinterpret_cast<void*>(Os::kInvalidNativeFile), 8, &match, &CountProgress, 0),
      0);
  EXPECT_EQ(progressCalls, 0);
  EXPECT_EQ(match.digest, nullptr);
}

TEST(SolsticeExportsTest, ChunksLoadedThroughTheExportAreFoundInARealFile) {
  const std::size_t n = 4096;
  const Chunk a = MakeChunk(101, n), b = MakeChunk(102, n), last = MakeChunk(103, 1000);
  // The null digest is skipped; the records around it are loaded.
  ChunkRecord records[] = {RecordOf(a), RecordOf(b), RecordOf(b), RecordOf(last)};
  records[2].digest = nullptr;
  InitializeWithChunks(4, records);
  InitializeWithChunks(0, nullptr);
  // A null array adds nothing, whatever the count says.
  InitializeWithChunks(5, nullptr);

  const Bytes junk = RandomBytes(104, 77);
  // The chunks start at 0, 4096 + 77 = 4173, 8269 and 12365, and the file ends at 13365. The last
  // chunk is shorter than n and lies at the very end of the file.
  const TempFile file(Concat({a.bytes, junk, b.bytes, a.bytes, last.bytes}));
  progressCalls = 0;
  // Matches do not overlap and only the last may be shorter than n, so size / n + 1 elements are
  // enough: 13365 / 4096 + 1 = 4, just the number expected below.
  const std::size_t room = (3 * n + 77 + 1000) / n + 1;
  EXPECT_EQ(
      ScanFile(file.path(), n, false, room),
      (std::vector<Found>{
          {a.digest, 0}, {b.digest, n + 77}, {a.digest, 2 * n + 77}, {last.digest, 3 * n + 77}}));
  EXPECT_GT(progressCalls, 0);
  // Aligned: only the first chunk starts at a multiple of n.
  EXPECT_EQ(ScanFile(file.path(), n, true, room), (std::vector<Found>{{a.digest, 0}}));
}

// The field switch of the scan's code path. ctest runs this suite again in
// processes started with ZVK_SOLSTICE_SCAN_PATH set (the library reads it
// once per process) and ZVK_TEST_EXPECTED_SCAN_PATH naming the path that
// the value must give where the processor has it ("fastest", or unset: the
// fastest path the processor has).
Platform::ScanPath ExpectedProcessPath() {
  const char* expected = std::getenv("ZVK_TEST_EXPECTED_SCAN_PATH");
  if (expected == nullptr || std::string(expected) == "fastest") return BestPath();
  for (const Platform::ScanPath path : Platform::kAllScanPaths) {
    if (std::string(expected) == Platform::ScanPathName(path)) {
      return Platform::ProcessorSupports(path) ? path : BestPath();
    }
  }
  // ADD_FAILURE records the failure but does not leave the function, so a path still has to be
  // returned.
  ADD_FAILURE() << "ZVK_TEST_EXPECTED_SCAN_PATH names no path: " << expected;
  return BestPath();
}

TEST(ScanPathSwitchTest, TheProcessTakesThePathTheVariableAllows) {
  const char* value = std::getenv("ZVK_SOLSTICE_SCAN_PATH");
  // With a std::string on one side the names are compared as text, and a mismatch prints names
  // instead of enum numbers.
  EXPECT_EQ(Platform::ScanPathName(Platform::ProcessScanPath()),
            std::string(Platform::ScanPathName(ExpectedProcessPath())))
      << "ZVK_SOLSTICE_SCAN_PATH=" << (value ? value : "(unset)");
}

TEST(ScanPathSwitchTest, ScansOnThatPathFindWhatThePlainScanFinds) {
  // Chunks between runs of bytes that match nothing, so that the rolling
  // loops of the path run between the matches.
  const std::size_t n = 512;
  ChunkSet set;
  std::vector<Chunk> chunks;
  std::vector<Bytes> parts;
  for (std::uint32_t i = 0; i < 24; ++i) {
    chunks.push_back(MakeChunk(301 + i, i == 23 ? 200 : n));
    set.AddChunkOf(chunks.back().bytes);
    // The gaps grow by 37 bytes and wrap at 300: 0, 37, 74 and so on up to 296, then 33. Chunk 0
    // thus starts at 0, chunk 1 at 512 + 37 = 549 and chunk 2 at 1135. The short chunk 23 gets no
    // gap and follows chunk 22 directly.
    if (i < 23) parts.push_back(RandomBytes(401 + i, i * 37 % 300));
    parts.push_back(chunks.back().bytes);
  }
  std::vector<ChunkRecord> records;
  // The records are made only once the vector of chunks is complete. A later push_back could move
  // the strings and leave the digest pointers dangling.
  for (const Chunk& chunk : chunks) records.push_back(RecordOf(chunk));
  InitializeWithChunks(static_cast<std::int32_t>(records.size()), records.data());
  Bytes content;
  for (const Bytes& part : parts) content.insert(content.end(), part.begin(), part.end());
  const TempFile file(content);
  for (const bool aligned : {false, true}) {
    // Reading moves the environment's position forward, so each pass needs a new one that starts
    // at the first byte.
    MemoryScanEnvironment environment(content);
    std::vector<Found> expected;
    for (const ReferenceMatch& match :
         ReferenceScan(set.chunks(), environment, n, aligned).matches) {
      expected.push_back({match.digest, match.offset});
    }
    EXPECT_EQ(ScanFile(file.path(), n, aligned, content.size() / n + 1), expected) << aligned;
    // An aligned scan misses chunks such as the one at 549, so the full count holds only for the
    // unaligned pass. The check also keeps the comparison above from passing on two empty lists.
    if (!aligned) {
      EXPECT_EQ(expected.size(), chunks.size()) << "the plain scan finds every chunk";
    }
  }
}

// ------------------------------------------------------------ table handles

// Opens `path`, runs `scan` on its handle and closes it.
template <typename Scan>
auto WithFile(const std::string& path, Scan&& scan) {
  std::uint32_t error = 0;
  const Os::NativeFile file = Os::OpenFileForReading(path, &error);
  EXPECT_NE(file, Os::kInvalidNativeFile) << error;
  // The handle is closed before the result is returned, so scan must return a value that no longer
  // needs the file. It must not return void, since the result is stored.
  auto result = scan(reinterpret_cast<void*>(file));
  Os::CloseFile(file);
  return result;
}

std::vector<Found> ScanWithTable(SolsticeChunkTable* table, const std::string& path,
                                 std::uint64_t n, std::size_t room) {
  return WithFile(path, [&](void* file) {
    std::vector<ChunkMatch> matches(room);
    const std::int32_t count =
        ChunksInFileWithTable(table, file, n, matches.data(), &CountProgress, 0);
    std::vector<Found> found;
    for (std::int32_t i = 0; i < count; ++i) {
      found.push_back({matches[i].digest ? matches[i].digest : "", matches[i].offset});
      Os::TaskMemFree(matches[i].digest);
    }
    return found;
  });
}

// Collects what EveryChunkInFile reports. The callbacks are static because the export takes plain
// function pointers, and the context pointer leads them back to the object. One call may bring
// several hits, so Found loops over count.
struct Hits {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> hits;  // offset, entry
  int progressCalls = 0;
  static std::uint8_t SOLSTICE_CALL Found(void* context, const ChunkHit* hits,
                                          std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
      static_cast<Hits*>(context)->hits.emplace_back(hits[i].offset, hits[i].entry);
    }
    return 1;
  }
  static std::uint8_t SOLSTICE_CALL Progress(void* context, std::uint64_t) {
    ++static_cast<Hits*>(context)->progressCalls;
    return 1;
  }
};

TEST(SolsticeTableHandlesTest, TablesAreSeparateFromEachOtherAndFromTheDefaultTable) {
  const std::size_t n = 1024;
  const Chunk x = MakeChunk(201, n), y = MakeChunk(202, n);
  SolsticeChunkTable* a = CreateChunkTable();
  SolsticeChunkTable* b = CreateChunkTable();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ChunkRecord forA[] = {RecordOf(x), RecordOf(x)};
  forA[1].digest = nullptr;  // skipped, not counted
  EXPECT_EQ(AddChunksToTable(a, 2, forA), 1);
  const ChunkRecord forB[] = {RecordOf(y)};
  EXPECT_EQ(AddChunksToTable(b, 1, forB), 1);
  // The result is 1 here too, with nothing to add, as it was for two records of which one was
  // skipped. It is therefore not the number of chunks added; CountChunksInTable gives that.
  EXPECT_EQ(AddChunksToTable(b, 0, nullptr), 1);
  EXPECT_EQ(CountChunksInTable(a), 1u);
  EXPECT_EQ(CountChunksInTable(b), 1u);

  const TempFile file(Concat({y.bytes, x.bytes}));
  const std::size_t room = 3;
  EXPECT_EQ(ScanWithTable(a, file.path(), n, room), (std::vector<Found>{{x.digest, n}}));
  EXPECT_EQ(ScanWithTable(b, file.path(), n, room), (std::vector<Found>{{y.digest, 0}}));
  // Null is the default table, which holds neither.
  EXPECT_TRUE(ScanWithTable(nullptr, file.path(), n, room).empty());
  EXPECT_TRUE(ScanFile(file.path(), n, false, room).empty());
  // What goes into the default table through a null handle, the plain
  // exports see, and the other way round.
  const Chunk z = MakeChunk(203, n);
  // Tests that ran earlier in this process may have filled the default table, so only the
  // difference is checked, not the total.
  const std::uint64_t before = CountChunksInTable(nullptr);
  const ChunkRecord forDefault[] = {RecordOf(z)};
  EXPECT_EQ(AddChunksToTable(nullptr, 1, forDefault), 1);
  EXPECT_EQ(CountChunksInTable(nullptr), before + 1);
  const TempFile withZ(z.bytes);
  EXPECT_EQ(ScanFile(withZ.path(), n, false, 2), (std::vector<Found>{{z.digest, 0}}));

  EXPECT_EQ(FreeChunkTable(a), SOLSTICE_TABLE_FREED);
  EXPECT_EQ(FreeChunkTable(b), SOLSTICE_TABLE_FREED);
  EXPECT_EQ(FreeChunkTable(nullptr), SOLSTICE_TABLE_FREED);
}

// A scan that waits inside its progress callback until the test lets it go.
struct HeldScan {
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool release = false;
  SolsticeChunkTable* table = nullptr;
  std::int32_t freeFromCallback = -1;
  std::uint32_t hits = 0;

  static std::uint8_t SOLSTICE_CALL Found(void* context, const ChunkHit*, std::uint32_t count) {
    static_cast<HeldScan*>(context)->hits += count;
    return 1;
  }

  static std::uint8_t SOLSTICE_CALL Progress(void* context, std::uint64_t) {
    auto* held = static_cast<HeldScan*>(context);
    // Only the first progress call tries to free the table; -1 means not tried yet. This covers a
    // free from the scanning thread itself, while the test body covers one from another thread.
    if (held->freeFromCallback < 0) held->freeFromCallback = FreeChunkTable(held->table);
    std::unique_lock<std::mutex> lock(held->mutex);
    held->inside = true;
    held->changed.notify_all();
    // Waiting unlocks the mutex, which lets the test set release. Once that is set, later progress
    // calls pass straight through.
    held->changed.wait(lock, [held] { return held->release; });
    return 1;
  }
};

TEST(SolsticeTableHandlesTest, FreeIsRefusedWhileAScanOfTheTableRuns) {
  const std::size_t n = 4096;
  const Chunk x = MakeChunk(211, n);
  SolsticeChunkTable* table = CreateChunkTable();
  ASSERT_NE(table, nullptr);
  const ChunkRecord records[] = {RecordOf(x)};
  AddChunksToTable(table, 1, records);
  // Long enough for a second read, after which progress is called.
  const TempFile file(Concat({RandomBytes(212, 3 << 20), x.bytes}));
  HeldScan held;
  held.table = table;
  std::int64_t result = 0;
  std::thread scan([&] {
    result = WithFile(file.path(), [&](void* handle) {
      return EveryChunkInFile(table, handle, n, &HeldScan::Found, &HeldScan::Progress, &held);
    });
  });
  {
    std::unique_lock<std::mutex> lock(held.mutex);
    // The file must stay long enough for the scan to call progress, otherwise this wait never
    // ends.
    held.changed.wait(lock, [&] { return held.inside; });
  }
  EXPECT_EQ(held.freeFromCallback, SOLSTICE_TABLE_BUSY);
  EXPECT_EQ(FreeChunkTable(table), SOLSTICE_TABLE_BUSY);
  // Counting never waits, not even for a running scan.
  EXPECT_EQ(CountChunksInTable(table), 1u);
  {
    std::lock_guard<std::mutex> lock(held.mutex);
    // Set under the lock, so that the change cannot fall between the scan's check of release and
    // its going to sleep, where the notification would be lost.
    held.release = true;
  }
  held.changed.notify_all();
  scan.join();
  // The table was whole to the end.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(held.hits, 1u);
  EXPECT_EQ(FreeChunkTable(table), SOLSTICE_TABLE_FREED);
}

TEST(SolsticeTableHandlesTest, EveryChunkInFileReportsOverlappingChunksOfOneTable) {
  const std::size_t n = 512;
  const Bytes data = RandomBytes(221, 4 * n);
  // Two files' chunks: data cut at 0, n, 2n, 3n and at 100, n + 100, ...
  std::vector<Chunk> chunks;
  // The data is 2048 bytes long. Start 0 gives chunks at 0, 512, 1024 and 1536, which become
  // entries 0 to 3. Start 100 gives 100, 612 and 1124, entries 4 to 6; the next one, at 1636,
  // would end at 2148, past the data.
  for (const std::size_t start : {std::size_t{0}, std::size_t{100}}) {
    for (std::size_t at = start; at + n <= data.size(); at += n) {
      Chunk chunk{Bytes(data.begin() + at, data.begin() + at + n), ""};
      chunk.digest = Platform::DigestTextOf(chunk.bytes.data(), n);
      chunks.push_back(chunk);
    }
  }
  std::vector<ChunkRecord> records;
  for (const Chunk& chunk : chunks) records.push_back(RecordOf(chunk));
  SolsticeChunkTable* table = CreateChunkTable();
  ASSERT_NE(table, nullptr);
  AddChunksToTable(table, static_cast<std::int32_t>(records.size()), records.data());
  const TempFile file(data);
  Hits hits;
  EXPECT_EQ(WithFile(file.path(),
                     [&](void* handle) {
                       return EveryChunkInFile(table, handle, n, &Hits::Found, &Hits::Progress,
                                               &hits);
                     }),
            7);
  // The second number is the chunk's place in the order of adding, and the hits come by rising
  // offset. The chunk at 612, for example, is entry 5 and comes between entries 1 and 2.
  EXPECT_EQ(hits.hits,
            (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                {0, 0}, {100, 4}, {n, 1}, {n + 100, 5}, {2 * n, 2}, {2 * n + 100, 6}, {3 * n, 3}}));
  // Without a callback the hits are only counted.
  EXPECT_EQ(WithFile(file.path(),
                     [&](void* handle) {
                       return EveryChunkInFile(table, handle, n, nullptr, nullptr, nullptr);
                     }),
            7);
  EXPECT_EQ(EveryChunkInFile(table, reinterpret_cast<void*>(Os::kInvalidNativeFile), n,
                             &Hits::Found, &Hits::Progress, &hits),
            0);
  EXPECT_EQ(FreeChunkTable(table), SOLSTICE_TABLE_FREED);
}

// The scans read from the handle's position, count offsets from there and
// leave the position at the end of the file.
TEST(SolsticeTableHandlesTest, ScansStartAtTheHandlesPositionAndLeaveItAtTheEnd) {
  const std::size_t n = 256;
  const Chunk x = MakeChunk(231, n);
  SolsticeChunkTable* table = CreateChunkTable();
  ASSERT_NE(table, nullptr);
  const ChunkRecord records[] = {RecordOf(x)};
  AddChunksToTable(table, 1, records);
  const Bytes skipped = RandomBytes(232, 300);
  const Bytes junk = RandomBytes(233, 40);
  // The chunk lies at 300 + 40 = 340 in the file, but a scan that starts behind the skipped 300
  // bytes must report 40. The 10 bytes behind it show that the scan reads on past its last match.
  const TempFile file(Concat({skipped, junk, x.bytes, RandomBytes(234, 10)}));
  struct Outcome {
    std::vector<std::uint64_t> offsets;
    std::uint32_t readAfter;
  };
  const auto run = [&](bool every) {
    return WithFile(file.path(), [&](void* handle) {
      const auto native = reinterpret_cast<Os::NativeFile>(handle);
      // Reading these 300 bytes is what moves the handle's position before the scan starts. Each
      // run opens the file anew, so both kinds of scan begin from the same place.
      std::vector<std::uint8_t> head(skipped.size());
      std::uint32_t got = 0;
      EXPECT_TRUE(
          Os::ReadFromFile(native, head.data(), static_cast<std::uint32_t>(head.size()), &got));
      EXPECT_EQ(got, skipped.size());
      Outcome outcome;
      if (every) {
        Hits hits;
        EveryChunkInFile(table, handle, n, &Hits::Found, nullptr, &hits);
        for (const auto& hit : hits.hits) outcome.offsets.push_back(hit.first);
      } else {
        std::vector<ChunkMatch> matches(8);
        const std::int32_t count =
            ChunksInFileWithTable(table, handle, n, matches.data(), nullptr, 0);
        for (std::int32_t i = 0; i < count; ++i) {
          outcome.offsets.push_back(matches[i].offset);
          Os::TaskMemFree(matches[i].digest);
        }
      }
      std::uint8_t byte = 0;
      // At the end of the file a read succeeds and delivers 0 bytes, so readAfter tells whether
      // the scan left anything unread.
      EXPECT_TRUE(Os::ReadFromFile(native, &byte, 1, &outcome.readAfter));
      return outcome;
    });
  };
  for (const bool every : {false, true}) {
    const Outcome outcome = run(every);
    EXPECT_EQ(outcome.offsets, (std::vector<std::uint64_t>{junk.size()})) << "every " << every;
    EXPECT_EQ(outcome.readAfter, 0u) << "every " << every;  // at the end
  }
  EXPECT_EQ(FreeChunkTable(table), SOLSTICE_TABLE_FREED);
}

}  // namespace
}  // namespace ZVK::Testing
