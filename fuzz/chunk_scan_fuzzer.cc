// SolsticeNative's exports on a fuzzed table and file: InitializeWithChunks
// with records cut from the file (right keys and digests, wrong keys, digests
// in capitals, cut short, of other bytes, empty or null), then ChunksInFile
// over the file, in the rolling or the aligned mode, with a progress
// callback that may stop the scan and elements that may hold earlier digest
// blocks. The result must be the reference scanner's: the same matches with
// the same digest texts at the same offsets, the same progress calls, and
// no element touched from the count on.
//
// The chunk table is process-wide and only grows, so every scan runs against
// all records loaded by earlier inputs too. The reference scanner is given
// that whole table as well, cut down (for speed) to the records whose weak
// key is the key of some window that a scan of this file can look up: every
// window is the file's bytes from some offset i to i + n or to the end of the
// file. The table stops growing at kTableLimit records, after which inputs
// scan the table as it is.
//
// Input: the window length n (0 to 96), the mode, when the progress callback
// stops the scan, whether elements hold earlier blocks, up to 8 record
// descriptions (now and then passed as a null array, which adds nothing),
// then the file's bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "os/caller_file.h"
#include "os/process_info.h"
#include "os/task_allocator.h"
#include "os/temporary_directory.h"
#include "solstice/digest_text.h"
#include "solstice/solstice_native.h"
#include "tests/solstice/memory_scan_environment.h"
#include "tests/solstice/reference_scanner.h"

using namespace ZVK;
using Testing::ReferenceChunk;

namespace {

constexpr size_t kTableLimit = 50000;

// Every record loaded so far, in order, and their positions by weak key.
std::vector<ReferenceChunk> loaded;
std::unordered_map<std::uint64_t, std::vector<size_t>> loadedByKey;

// The progress calls of the scan under test.
std::vector<std::uint64_t> progressCalls;
size_t stopAtCall = 0;  // 1-based; 0 never stops
std::uint8_t SOLSTICE_CALL Progress(std::uint64_t offset) {
  progressCalls.push_back(offset);
  return progressCalls.size() == stopAtCall ? 0 : 1;
}

const std::string& FilePath() {
  static const std::string path = Os::SystemTemporaryDirectory() + "zvk_fuzz_chunk_scan_" +
                                  std::to_string(Os::CurrentProcessId()) + ".bin";
  return path;
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& file, size_t offset,
                                size_t length) {
  if (file.empty()) return {};
  offset %= file.size();
  length = std::min(length, file.size() - offset);
  return std::vector<std::uint8_t>(file.begin() + offset, file.begin() + offset + length);
}

std::string Digest(const std::vector<std::uint8_t>& bytes) {
  return Platform::DigestTextOf(bytes.data(), bytes.size());
}

// A record description: a piece of the file and what is wrong with it.
struct RecordText {
  std::uint64_t weakKey = 0;
  std::string digest;
  bool nullDigest = false;
  std::uint64_t length = 0;
};

RecordText ReadRecord(FuzzedDataProvider& in, const std::vector<std::uint8_t>& file, size_t n) {
  const auto offset = in.ConsumeIntegral<std::uint16_t>();
  const size_t length = in.ConsumeIntegralInRange<size_t>(0, n + 2);
  const std::vector<std::uint8_t> bytes = Slice(file, offset, length);
  RecordText record{Testing::ReferenceWeakKey(bytes), Digest(bytes), false, bytes.size()};
  switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0:
      record.weakKey ^= std::uint64_t{1} << in.ConsumeIntegralInRange(0, 47);
      break;
    case 1:
      for (char& c : record.digest) c = static_cast<char>(std::toupper(c));
      break;
    case 2:
      record.digest.resize(in.ConsumeIntegralInRange<size_t>(0, 63));
      break;
    case 3:
      record.digest = Digest(Slice(file, in.ConsumeIntegral<std::uint16_t>(), length));
      break;
    case 4:
      record.nullDigest = true;
      break;
    case 5:
      record.length += in.ConsumeIntegralInRange(1, 3);
      break;
    default:
      break;  // a record of the bytes as they are
  }
  return record;
}

// The records of the table that a scan of `file` with window length `n` can
// ever find under their key, in the order in which they were loaded.
std::vector<ReferenceChunk> RecordsWithWindowKeys(const std::vector<std::uint8_t>& file, size_t n) {
  std::unordered_set<std::uint64_t> keys;
  for (size_t i = 0; i <= file.size(); ++i) {
    const size_t end = std::min(file.size(), i + n);
    keys.insert(Testing::ReferenceWeakKey(
        std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(i),
                                  file.begin() + static_cast<std::ptrdiff_t>(end))));
  }
  std::vector<size_t> positions;
  for (std::uint64_t key : keys) {
    const auto found = loadedByKey.find(key);
    if (found != loadedByKey.end()) {
      positions.insert(positions.end(), found->second.begin(), found->second.end());
    }
  }
  std::sort(positions.begin(), positions.end());
  std::vector<ReferenceChunk> records;
  for (size_t position : positions) records.push_back(loaded[position]);
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t n = in.ConsumeIntegralInRange<size_t>(0, 96);
  const bool aligned = in.ConsumeBool();
  const size_t stopAt = in.ConsumeIntegralInRange<size_t>(0, 6);
  const bool prefilled = in.ConsumeBool();
  const size_t recordCount = in.ConsumeIntegralInRange<size_t>(0, 8);
  const bool nullRecords = in.ConsumeIntegralInRange(0, 15) == 0;  // adds nothing
  std::vector<std::uint8_t> descriptions = in.ConsumeBytes<std::uint8_t>(recordCount * 8);
  const std::vector<std::uint8_t> file = in.ConsumeRemainingBytes<std::uint8_t>();

  // The records, cut from the file.
  FuzzedDataProvider recordInput(descriptions.data(), descriptions.size());
  std::vector<RecordText> texts;
  for (size_t i = 0; i < recordCount; ++i) texts.push_back(ReadRecord(recordInput, file, n));
  if (loaded.size() + texts.size() > kTableLimit) texts.clear();
  if (nullRecords) {
    InitializeWithChunks(static_cast<std::int32_t>(texts.size()), nullptr);
    texts.clear();
  }
  std::vector<ChunkRecord> records;
  for (const RecordText& text : texts) {
    records.push_back({text.weakKey, text.nullDigest ? nullptr : text.digest.c_str(), text.length});
    if (text.nullDigest) continue;  // skipped by the table
    loadedByKey[text.weakKey].push_back(loaded.size());
    loaded.push_back({text.weakKey, text.digest, text.length});
  }
  InitializeWithChunks(static_cast<std::int32_t>(records.size()), records.data());

  // The scan under test, on a real file.
  std::ofstream(FilePath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  std::uint32_t error = 0;
  const Os::NativeFile handle = Os::OpenFileForReading(FilePath(), &error);
  ZVK_FUZZ_CHECK(handle != Os::kInvalidNativeFile);
  const size_t room = n == 0 ? 1 : file.size() / n + 1;
  std::vector<ChunkMatch> matches(room);
  for (size_t i = 0; i < room; ++i) {
    matches[i].offset = 0xDEAD0000u + i;
    matches[i].digest = prefilled ? static_cast<char*>(Os::TaskMemAlloc(66)) : nullptr;
  }
  const std::vector<ChunkMatch> before = matches;
  progressCalls.clear();
  stopAtCall = stopAt;
  const std::int32_t count =
      ChunksInFile(reinterpret_cast<void*>(handle), n, matches.data(), &Progress, aligned ? 1 : 0);
  Os::CloseFile(handle);
  std::error_code ignored;
  std::filesystem::remove(FilePath(), ignored);

  // The reference, over the same table and bytes.
  Testing::MemoryScanEnvironment environment(file);
  size_t referenceCalls = 0;
  const Testing::ReferenceResult expected =
      Testing::ReferenceScan(RecordsWithWindowKeys(file, n), environment, n, aligned,
                             [&](std::uint64_t) { return ++referenceCalls != stopAt; });

  ZVK_FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) == expected.matches.size());
  ZVK_FUZZ_CHECK(progressCalls == expected.progress);
  for (size_t i = 0; i < room; ++i) {
    if (i < static_cast<size_t>(count)) {
      ZVK_FUZZ_CHECK(matches[i].digest != nullptr);
      ZVK_FUZZ_CHECK(std::string(matches[i].digest) == expected.matches[i].digest);
      ZVK_FUZZ_CHECK(matches[i].offset == expected.matches[i].offset);
    } else {
      ZVK_FUZZ_CHECK(matches[i].digest == before[i].digest);
      ZVK_FUZZ_CHECK(matches[i].offset == before[i].offset);
    }
    Os::TaskMemFree(matches[i].digest);
  }
  return 0;
}
