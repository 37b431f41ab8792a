// Tables of their own through the C++ layer of SolsticeNative: filled,
// counted and scanned apart from the process-wide table and from each
// other; moved; destroyed while a scan of them runs; and the every-chunk
// scan over them, with its progress, stop, exceptions and failures. The
// sanitizer and memcheck runs would report a table freed under its scan
// (a use after free) or one never freed (a leak).
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "os/caller_file.h"
#include "tests/cpp/solstice_files.h"
#include "zvk/solstice.hpp"

namespace ZVK::Testing {
namespace {

using zvk::solstice::ChunkTable;
using zvk::solstice::FileHandle;
using zvk::solstice::Hit;
using zvk::solstice::Match;
using zvk::solstice::ScanMode;
using zvk::solstice::Scanner;

constexpr std::uint64_t kN = 4096;

// Random bytes, two full windows and a short rest. The chunks x (the first
// window), y (the window at 100, which overlaps x) and z (the rest)
// occur in it; the table holds x, y, x again and z, as entries 0 to 3.
struct OverlapFile {
  Bytes bytes = Pseudorandom(10, 2 * kN + 700);
  Bytes x = bytes.substr(0, kN), y = bytes.substr(100, kN), z = bytes.substr(2 * kN);
  TempFile file{bytes};
  std::vector<zvk::solstice::Chunk> Chunks() const {
    return {ChunkOf(x), ChunkOf(y), ChunkOf(x), ChunkOf(z)};
  }
  // The rolling scan keeps in step with x and misses y; the every-chunk
  // scan finds all four entries.
  std::vector<Match> Rolling() const {
    return {{ChunkOf(x).digest, 0}, {ChunkOf(z).digest, 2 * kN}};
  }
  std::vector<Hit> Every() const { return {{0, 0}, {0, 2}, {100, 1}, {2 * kN, 3}}; }
};

// A file of a few blocks of the every-chunk scan (which reads 1 MiB at a
// time) with chunk w at its start and chunk e at its end: entries 0 and 1.
struct LongFile {
  Bytes bytes = Pseudorandom(20, (std::size_t{2} << 20) + 12345);
  Bytes w = bytes.substr(0, kN), e = bytes.substr(bytes.size() - kN);
  TempFile file{bytes};
  std::uint64_t EndOffset() const { return bytes.size() - kN; }
  std::vector<zvk::solstice::Chunk> Chunks() const { return {ChunkOf(w), ChunkOf(e)}; }
  std::vector<Match> Rolling() const {
    return {{ChunkOf(w).digest, 0}, {ChunkOf(e).digest, EndOffset()}};
  }
  std::vector<Hit> Every() const { return {{0, 0}, {EndOffset(), 1}}; }
};

TEST(SolsticeTablesTest, ATableOfItsOwnIsFilledCountedAndScannedAlone) {
  const OverlapFile known;
  const std::uint64_t processCount = ChunkTable::Process().Count();
  ChunkTable table;
  EXPECT_TRUE(table.valid());
  EXPECT_EQ(table.Count(), 0u);
  table.Add(known.Chunks());  // from a temporary: the library keeps copies
  EXPECT_EQ(table.Count(), 4u);
  EXPECT_EQ(ChunkTable::Process().Count(), processCount);

  const Scanner scanner(table, kN);
  EXPECT_EQ(scanner.Scan(known.file.path()), known.Rolling());
  EXPECT_EQ(scanner.FindEvery(known.file.path()), known.Every());

  // A handle the caller opened, read from first: both scans rewind it.
  std::uint32_t openError = 0;
  const Os::NativeFile file = Os::OpenFileForReading(known.file.path().string(), &openError);
  ASSERT_NE(file, Os::kInvalidNativeFile) << openError;
  for (int scan = 0; scan < 2; ++scan) {
    char skipped[100];
    std::uint32_t read = 0;
    ASSERT_TRUE(Os::ReadFromFile(file, skipped, sizeof skipped, &read));
    const FileHandle handle(reinterpret_cast<void*>(file));
    std::error_code error;
    if (scan == 0) {
      EXPECT_EQ(scanner.Scan(handle, error), known.Rolling());
    } else {
      EXPECT_EQ(scanner.FindEvery(handle, error), known.Every());
    }
    EXPECT_FALSE(error) << error.message();
  }
  Os::CloseFile(file);

  // Neither the process-wide table nor another table sees these entries;
  // each table numbers its own from 0.
  EXPECT_TRUE(Scanner(kN).FindEvery(known.file.path()).empty());
  EXPECT_TRUE(Scanner(ChunkTable(), kN).FindEvery(known.file.path()).empty());
  ChunkTable other;
  other.Add({ChunkOf(known.z)});
  EXPECT_EQ(Scanner(other, kN).FindEvery(known.file.path()), (std::vector<Hit>{{2 * kN, 0}}));
  EXPECT_EQ(table.Count(), 4u);
}

TEST(SolsticeTablesTest, AMoveHandsTheTableOverAndLeavesAnEmptyOne) {
  const OverlapFile known;
  const std::uint64_t processCount = ChunkTable::Process().Count();
  ChunkTable first;
  first.Add({ChunkOf(known.z)});
  ChunkTable second = std::move(first);
  EXPECT_EQ(second.Count(), 1u);

  // Assigning over a table with entries frees those (the leak checkers
  // would see them otherwise) and takes the moved one's.
  ChunkTable third;
  third.Add(known.Chunks());
  third = std::move(second);
  EXPECT_EQ(third.Count(), 1u);
  EXPECT_EQ(Scanner(third, kN).FindEvery(known.file.path()), (std::vector<Hit>{{2 * kN, 0}}));

  // The moved-from tables are empty, and never the process-wide table.
  for (const ChunkTable* empty : {&first, &second}) {
    EXPECT_FALSE(empty->valid());
    EXPECT_EQ(empty->Count(), 0u);
    empty->Add(known.Chunks());
    EXPECT_EQ(empty->Count(), 0u);
  }
  EXPECT_EQ(ChunkTable::Process().Count(), processCount);

  // An emptied table takes a table again.
  first = ChunkTable();
  EXPECT_TRUE(first.valid());
  EXPECT_EQ(first.Count(), 0u);

  // Moving the process-wide table leaves Process() naming it.
  ChunkTable process = std::move(ChunkTable::Process());
  EXPECT_TRUE(ChunkTable::Process().valid());
  EXPECT_TRUE(process.valid());
  EXPECT_EQ(process.Count(), ChunkTable::Process().Count());
}

// The two scans, with one result type: the offsets of what they found.
struct ScanKind {
  const char* name;
  std::function<std::vector<std::uint64_t>(const Scanner&, const std::filesystem::path&,
                                           std::error_code&)>
      run;
};

std::vector<std::uint64_t> OffsetsOf(const std::vector<Match>& matches) {
  std::vector<std::uint64_t> offsets;
  for (const Match& match : matches) offsets.push_back(match.offset);
  return offsets;
}

std::vector<std::uint64_t> OffsetsOf(const std::vector<Hit>& hits) {
  std::vector<std::uint64_t> offsets;
  for (const Hit& hit : hits) offsets.push_back(hit.offset);
  return offsets;
}

const ScanKind kScans[] = {
    {"Scan", [](const Scanner& scanner, const std::filesystem::path& path,
                std::error_code& error) { return OffsetsOf(scanner.Scan(path, error)); }},
    {"FindEvery", [](const Scanner& scanner, const std::filesystem::path& path,
                     std::error_code& error) { return OffsetsOf(scanner.FindEvery(path, error)); }},
};

TEST(SolsticeTablesTest, ATableDestroyedWhileScannedStaysUntilItsScannerGoes) {
  const LongFile known;
  const std::vector<std::uint64_t> expected = {0, known.EndOffset()};
  enum class When { kBeforeTheScan, kFromAnotherThread, kFromTheProgressCallable };
  for (const ScanKind& kind : kScans) {
    for (const When when :
         {When::kBeforeTheScan, When::kFromAnotherThread, When::kFromTheProgressCallable}) {
      SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(static_cast<int>(when)));
      std::optional<ChunkTable> table(std::in_place);
      table->Add(known.Chunks());

      std::mutex mutex;
      std::condition_variable changed;
      bool scanning = false, destroyed = false;
      int calls = 0;
      const Scanner scanner(*table, kN, ScanMode::Rolling, [&](std::uint64_t) {
        if (++calls > 1) return true;
        if (when == When::kFromTheProgressCallable) {
          table.reset();
        } else if (when == When::kFromAnotherThread) {
          // Held here, inside the library's scan, until the table is gone.
          std::unique_lock<std::mutex> lock(mutex);
          scanning = true;
          changed.notify_all();
          changed.wait(lock, [&] { return destroyed; });
        }
        return true;
      });
      if (when == When::kBeforeTheScan) table.reset();

      std::vector<std::uint64_t> found;
      std::error_code error;
      std::thread scan([&] { found = kind.run(scanner, known.file.path(), error); });
      if (when == When::kFromAnotherThread) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return scanning; });
        table.reset();
        destroyed = true;
        changed.notify_all();
      }
      scan.join();
      EXPECT_FALSE(table.has_value());
      EXPECT_FALSE(error) << error.message();
      EXPECT_GT(calls, 1) << "the scan went on after the destruction";
      EXPECT_EQ(found, expected);
      // The scanner still scans the table, whole.
      EXPECT_EQ(kind.run(scanner, known.file.path(), error), expected);
    }
  }
}

TEST(SolsticeTablesTest, TheEveryChunkScanReportsProgressStopsAndPassesExceptions) {
  const LongFile known;
  ChunkTable table;
  table.Add(known.Chunks());

  std::vector<std::uint64_t> offsets;
  const Scanner watched(table, kN, ScanMode::Rolling, [&](std::uint64_t offset) {
    offsets.push_back(offset);
    return true;
  });
  EXPECT_EQ(watched.FindEvery(known.file.path()), known.Every());
  ASSERT_GE(offsets.size(), 2u) << "a call per block of 1 MiB";
  for (std::size_t i = 1; i < offsets.size(); ++i) EXPECT_LT(offsets[i - 1], offsets[i]);
  EXPECT_LE(offsets.back(), known.bytes.size());

  // Stopped at the first call: the hits below its offset, no other.
  std::uint64_t stoppedAt = 0;
  const Scanner stopping(table, kN, ScanMode::Rolling, [&](std::uint64_t offset) {
    stoppedAt = offset;
    return false;
  });
  EXPECT_EQ(stopping.FindEvery(known.file.path()), (std::vector<Hit>{{0, 0}}));
  EXPECT_GT(stoppedAt, 0u);
  EXPECT_LT(stoppedAt, known.EndOffset());

  const Scanner throwing(table, kN, ScanMode::Rolling,
                         [](std::uint64_t) -> bool { throw std::runtime_error("stop here"); });
  EXPECT_THROW(throwing.FindEvery(known.file.path()), std::runtime_error);
  std::error_code error;
  EXPECT_THROW(throwing.FindEvery(known.file.path(), error), std::runtime_error);
}

TEST(SolsticeTablesTest, FailuresOfBothScansComeOutAsErrorCodesOrExceptions) {
  const OverlapFile known;
  ChunkTable table;
  table.Add(known.Chunks());
  ChunkTable emptied;
  { const ChunkTable taker = std::move(emptied); }
  struct Case {
    const char* what;
    const ChunkTable* table;
    std::filesystem::path path;
    std::uint64_t chunkLength;
    std::errc expected;
  };
  const Case cases[] = {
      {"a missing file", &table, known.file.path().string() + ".missing", kN,
       std::errc::no_such_file_or_directory},
      {"a chunk length of 2^32", &table, known.file.path(), std::uint64_t{1} << 32,
       std::errc::invalid_argument},
      {"a moved-from table", &emptied, known.file.path(), kN, std::errc::invalid_argument},
  };
  for (const ScanKind& kind : kScans) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
      const Scanner scanner(*c.table, c.chunkLength);
      std::error_code error;
      EXPECT_TRUE(kind.run(scanner, c.path, error).empty());
      EXPECT_EQ(error, std::make_error_condition(c.expected)) << error.message();
    }
  }
  // The throwing forms, and the invalid handle.
  const Scanner moved(emptied, kN);
  EXPECT_THROW(moved.FindEvery(known.file.path()), std::filesystem::filesystem_error);
  EXPECT_THROW(moved.Scan(known.file.path()), std::filesystem::filesystem_error);
  const FileHandle invalid(reinterpret_cast<void*>(~std::uintptr_t{0}));
  std::error_code error;
  EXPECT_TRUE(Scanner(table, kN).FindEvery(invalid, error).empty());
  EXPECT_TRUE(error) << "the invalid handle";
  EXPECT_THROW(Scanner(table, kN).FindEvery(invalid), std::system_error);

  // A chunk length of 0 is no failure: the every-chunk scan finds nothing.
  EXPECT_TRUE(Scanner(table, 0).FindEvery(known.file.path(), error).empty());
  EXPECT_FALSE(error) << error.message();
}

}  // namespace
}  // namespace ZVK::Testing
