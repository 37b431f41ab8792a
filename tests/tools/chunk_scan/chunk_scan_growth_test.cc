// A file that grows while chunk-scan scans it: the match array that the
// tool hands ChunksInFile must hold every match the scan may write, which
// the scan bounds by the size that it reads itself, later than the tool.
// The scan stand-in here appends to the file just before the real scan
// begins, the moment a file being written grows between the two size
// queries. (Before the growth check this wrote far past the array: a crash,
// or an AddressSanitizer report.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_output.h"
#include "tools/chunk_scan/chunk_list.h"
#include "tools/chunk_scan/file_scan.h"
#include "tools/chunk_scan/progress_meter.h"

namespace ZVK::Testing {
namespace {

constexpr std::uint64_t kChunk = 64;

std::string growingPath;  // the file the stand-in appends to
std::string growth;       // what it appends, before its first scan only
int scansStarted = 0;

std::int32_t SOLSTICE_CALL GrowThenScan(void* file, std::uint64_t chunkLength, ChunkMatch* matches,
                                        ProgressCallback progress, std::uint8_t alignedOnly) {
  if (scansStarted++ == 0) std::ofstream(growingPath, std::ios::binary | std::ios::app) << growth;
  return ChunksInFile(file, chunkLength, matches, progress, alignedOnly);
}

TEST(ChunkScanGrowthTest, AFileThatGrowsBeforeTheScanReadsItsSizeIsScannedWhole) {
  std::string chunk;
  for (std::uint64_t i = 0; i < kChunk; ++i) chunk += static_cast<char>('a' + i % 26);
  chunk[0] = '#';
  std::string content;
  for (int i = 0; i < 1000; ++i) content += chunk;
  growingPath = TempPath("zvk-growing");
  std::ofstream(growingPath, std::ios::binary) << content;
  growth.clear();
  for (int i = 0; i < 20; ++i) growth += content;  // twenty times as long, all of it matches
  scansStarted = 0;

  const std::string basis = TempPath("zvk-growing-basis");
  std::ofstream(basis, std::ios::binary) << chunk;
  Tools::ChunkList list;
  ASSERT_EQ(Tools::CutBasisFile(basis, kChunk, &list).kind, Tools::ListError::Kind::kNone);
  const auto& records = list.records();
  InitializeWithChunks(static_cast<std::int32_t>(records.size()), records.data());

  std::vector<Tools::FileScan> files(1);
  files[0].path = growingPath;
  files[0].size = content.size();
  Tools::ProgressMeter meter;
  meter.Start(files[0].size, false);
  Tools::ScanFiles(&files, list, kChunk, false, 1, true, &meter, &GrowThenScan);
  meter.Stop();

  const Tools::FileScan& file = files[0];
  ASSERT_TRUE(file.scanned) << file.error;
  EXPECT_TRUE(file.grew);
  // The first scan stopped at its first progress call, the second found
  // every chunk of the grown file.
  EXPECT_EQ(scansStarted, 2);
  EXPECT_EQ(file.chunks, 21 * 1000);
  ASSERT_EQ(file.matches.size(), 21u * 1000u);
  EXPECT_EQ(file.matches.back().first, (21u * 1000u - 1) * kChunk);
  EXPECT_EQ(file.bytesFound, 21u * 1000u * kChunk);
  std::filesystem::remove(growingPath);
  std::filesystem::remove(basis);
}

}  // namespace
}  // namespace ZVK::Testing
