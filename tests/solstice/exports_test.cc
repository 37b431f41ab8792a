// The exports of the built SolsticeNative library, called as a host would:
// real files opened through the OS layer, digest texts freed with the task
// allocator. The chunk table is process-wide and only grows, so every test
// adds chunks of its own that no other test's files contain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

int progressCalls = 0;
std::uint8_t SOLSTICE_CALL CountProgress(std::uint64_t) {
  ++progressCalls;
  return 1;
}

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

Chunk MakeChunk(std::uint32_t seed, std::size_t size) {
  Chunk chunk{RandomBytes(seed, size), ""};
  chunk.digest = Platform::DigestTextOf(chunk.bytes.data(), chunk.bytes.size());
  return chunk;
}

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

std::vector<Found> ScanFile(const std::string& path, std::uint64_t n, bool aligned,
                            std::size_t room) {
  std::uint32_t error = 0;
  const Os::NativeFile file = Os::OpenFileForReading(path, &error);
  EXPECT_NE(file, Os::kInvalidNativeFile) << error;
  std::vector<ChunkMatch> matches(room);
  const std::int32_t count = ChunksInFile(reinterpret_cast<void*>(file), n, matches.data(),
                                          &CountProgress, aligned ? 1 : 0);
  Os::CloseFile(file);
  std::vector<Found> found;
  for (std::int32_t i = 0; i < count; ++i) {
    found.push_back({matches[i].digest ? matches[i].digest : "", matches[i].offset});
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
  EXPECT_EQ(IsSSE42OrLater(), __builtin_cpu_supports("sse4.2") != 0);
}

TEST(SolsticeExportsTest, InvalidHandleReturnsZeroWithoutProgress) {
  progressCalls = 0;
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
  const TempFile file(Concat({a.bytes, junk, b.bytes, a.bytes, last.bytes}));
  progressCalls = 0;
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
  ADD_FAILURE() << "ZVK_TEST_EXPECTED_SCAN_PATH names no path: " << expected;
  return BestPath();
}

TEST(ScanPathSwitchTest, TheProcessTakesThePathTheVariableAllows) {
  const char* value = std::getenv("ZVK_SOLSTICE_SCAN_PATH");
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
    if (i < 23) parts.push_back(RandomBytes(401 + i, i * 37 % 300));
    parts.push_back(chunks.back().bytes);
  }
  std::vector<ChunkRecord> records;
  for (const Chunk& chunk : chunks) records.push_back(RecordOf(chunk));
  InitializeWithChunks(static_cast<std::int32_t>(records.size()), records.data());
  Bytes content;
  for (const Bytes& part : parts) content.insert(content.end(), part.begin(), part.end());
  const TempFile file(content);
  for (const bool aligned : {false, true}) {
    MemoryScanEnvironment environment(content);
    std::vector<Found> expected;
    for (const ReferenceMatch& match :
         ReferenceScan(set.chunks(), environment, n, aligned).matches) {
      expected.push_back({match.digest, match.offset});
    }
    EXPECT_EQ(ScanFile(file.path(), n, aligned, content.size() / n + 1), expected) << aligned;
    if (!aligned) {
      EXPECT_EQ(expected.size(), chunks.size()) << "the plain scan finds every chunk";
    }
  }
}

}  // namespace
}  // namespace ZVK::Testing
