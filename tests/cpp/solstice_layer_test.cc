// SolsticeNative through the C++ layer: chunks added to the process-wide
// table are found in real files, by path and by a handle the caller opened,
// in both modes; the progress callable reports and can stop the scan; its
// exceptions come out after the library returned; failures come out as
// error codes or exceptions. Every digest block is freed by the layer
// (the sanitizer and memcheck runs would report one that is not).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "os/caller_file.h"
#include "tests/cpp/solstice_files.h"
#include "zvk/solstice.hpp"

namespace ZVK::Testing {
namespace {

using zvk::solstice::Hit;
using zvk::solstice::Match;
using zvk::solstice::ScanMode;
using zvk::solstice::Scanner;

constexpr std::uint64_t kN = 4096;

// A file of known chunks: a, b, three bytes of no chunk, a again, and the
// short last chunk; the process-wide table holds a, b and last, as its
// entries first, first + 1 and first + 2.
struct KnownFile {
  Bytes a = Pseudorandom(1, kN), b = Pseudorandom(2, kN), last = Pseudorandom(3, 1000);
  TempFile file{a + b + "xyz" + a + last};
  std::uint64_t first = 0;
  KnownFile() {
    static const std::uint64_t added = [this] {
      const zvk::solstice::ChunkTable& table = zvk::solstice::ChunkTable::Process();
      const std::uint64_t before = table.Count();
      table.Add({ChunkOf(a), ChunkOf(b), ChunkOf(last)});
      EXPECT_EQ(table.Count(), before + 3);
      return before;
    }();
    first = added;
  }
  std::string Digest(const Bytes& bytes) const { return ChunkOf(bytes).digest; }
};

TEST(SolsticeLayerTest, ChunksAreFoundByPathAndByHandleInBothModes) {
  const KnownFile known;
  const std::vector<Match> rolling = {{known.Digest(known.a), 0},
                                      {known.Digest(known.b), kN},
                                      {known.Digest(known.a), 2 * kN + 3},
                                      {known.Digest(known.last), 3 * kN + 3}};
  const std::vector<Match> aligned = {rolling[0], rolling[1]};
  for (const ScanMode mode : {ScanMode::Rolling, ScanMode::Aligned}) {
    const std::vector<Match>& expected = mode == ScanMode::Rolling ? rolling : aligned;
    const Scanner scanner(kN, mode);
    EXPECT_EQ(scanner.Scan(known.file.path()), expected);

    // A handle the caller opened, read from first: the scan rewinds it.
    std::uint32_t error = 0;
    const Os::NativeFile file = Os::OpenFileForReading(known.file.path().string(), &error);
    ASSERT_NE(file, Os::kInvalidNativeFile) << error;
    char skipped[100];
    std::uint32_t read = 0;
    ASSERT_TRUE(Os::ReadFromFile(file, skipped, sizeof skipped, &read));
    std::error_code code;
    EXPECT_EQ(scanner.Scan(zvk::solstice::FileHandle(reinterpret_cast<void*>(file)), code),
              expected);
    EXPECT_FALSE(code) << code.message();
    Os::CloseFile(file);
  }
}

TEST(SolsticeLayerTest, TheEveryChunkScanOfTheProcessTableNamesItsEntries) {
  const KnownFile known;
  const std::vector<Hit> expected = {{0, known.first},
                                     {kN, known.first + 1},
                                     {2 * kN + 3, known.first},
                                     {3 * kN + 3, known.first + 2}};
  EXPECT_EQ(Scanner(kN).FindEvery(known.file.path()), expected);
  EXPECT_EQ(Scanner(zvk::solstice::ChunkTable::Process(), kN).FindEvery(known.file.path()),
            expected);
}

TEST(SolsticeLayerTest, TheProgressCallableReportsAndCanStopTheScan) {
  const KnownFile known;
  std::vector<std::uint64_t> offsets;
  const Scanner stopping(kN, ScanMode::Rolling, [&](std::uint64_t offset) {
    offsets.push_back(offset);
    return false;
  });
  EXPECT_EQ(stopping.Scan(known.file.path()), (std::vector<Match>{{known.Digest(known.a), 0}}));
  EXPECT_EQ(offsets, std::vector<std::uint64_t>{kN});

  // A scan started from a progress callable reports to its own callable;
  // the outer scan's reports go on to the outer one.
  offsets.clear();
  int inner = 0;
  const Scanner innerScanner(kN, ScanMode::Aligned, [&](std::uint64_t) { return ++inner, true; });
  const Scanner outer(kN, ScanMode::Aligned, [&](std::uint64_t offset) {
    offsets.push_back(offset);
    if (offsets.size() == 1) {
      EXPECT_EQ(innerScanner.Scan(known.file.path()).size(), 2u);
    }
    return true;
  });
  EXPECT_EQ(outer.Scan(known.file.path()).size(), 2u);
  EXPECT_EQ(offsets.size(), 3u) << "a call per block read after the first";
  EXPECT_EQ(inner, 3);
}

TEST(SolsticeLayerTest, WhatTheProgressCallableThrowsComesOutAfterTheScan) {
  const KnownFile known;
  const Scanner throwing(kN, ScanMode::Rolling,
                         [](std::uint64_t) -> bool { throw std::runtime_error("stop here"); });
  EXPECT_THROW(throwing.Scan(known.file.path()), std::runtime_error);
  std::error_code code;
  EXPECT_THROW(throwing.Scan(known.file.path(), code), std::runtime_error);
}

TEST(SolsticeLayerTest, ScansOnSeveralThreadsReportToTheirOwnCallables) {
  const KnownFile known;
  std::vector<int> calls(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < calls.size(); ++t) {
    threads.emplace_back([&, t] {
      const Scanner scanner(kN, ScanMode::Aligned,
                            [&, t](std::uint64_t) { return ++calls[t], true; });
      for (int i = 0; i < 5; ++i) EXPECT_EQ(scanner.Scan(known.file.path()).size(), 2u);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(calls, std::vector<int>(4, 5 * 3));
}

TEST(SolsticeLayerTest, FailuresComeOutAsErrorCodesOrExceptions) {
  const KnownFile known;
  const std::filesystem::path missing = known.file.path().string() + ".missing";
  struct Case {
    const char* what;
    std::filesystem::path path;
    std::uint64_t chunkLength;
    std::errc expected;
  };
  const Case cases[] = {
      {"a missing file", missing, kN, std::errc::no_such_file_or_directory},
      {"a chunk length of 2^32", known.file.path(), std::uint64_t{1} << 32,
       std::errc::invalid_argument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Scanner scanner(c.chunkLength);
    std::error_code code;
    EXPECT_TRUE(scanner.Scan(c.path, code).empty());
    EXPECT_EQ(code, std::make_error_condition(c.expected)) << code.message();
    try {
      scanner.Scan(c.path);
      ADD_FAILURE() << "no exception";
    } catch (const std::filesystem::filesystem_error& e) {
      EXPECT_EQ(e.path1(), c.path);
      EXPECT_EQ(e.code(), std::make_error_condition(c.expected));
    }
  }
  std::error_code code;
  EXPECT_TRUE(Scanner(kN).Scan(known.file.path().parent_path(), code).empty());
  EXPECT_TRUE(code) << "a folder is no file";
  const zvk::solstice::FileHandle invalid(reinterpret_cast<void*>(~std::uintptr_t{0}));
  EXPECT_TRUE(Scanner(kN).Scan(invalid, code).empty());
  EXPECT_TRUE(code) << "the invalid handle";
  EXPECT_THROW(Scanner(kN).Scan(invalid), std::system_error);
}

TEST(SolsticeLayerTest, TheSmallExportsPassThrough) {
  EXPECT_EQ(zvk::solstice::Passthrough(0x5A5A), 0x5A5Au);
  EXPECT_EQ(zvk::solstice::IsSse42OrLater(), IsSSE42OrLater());
}

}  // namespace
}  // namespace ZVK::Testing
