/*
 * Runs the production scan on in-memory content and reshapes what it writes into the form the
 * reference scan returns, so that tests can compare the two directly. A ChunkSet supplies the same
 * descriptions to both sides. Both RunScan overloads end in RunScanOn, which clears the shared
 * recorder, scans, and copies the recorded calls into the result. The recorder is static, so two
 * scans must not run at once, and stopAtCall keeps its value from one run to the next until a test
 * changes it.
 */
#include "tests/solstice/scan_fixture.h"

#include <cstring>
#include <random>

#include "solstice/chunk_scan.h"
#include "solstice/digest_text.h"
#include "solstice/weak_key.h"

namespace ZVK::Testing {

std::vector<std::uint64_t> ProgressRecorder::calls;
int ProgressRecorder::stopAtCall = -1;

std::uint8_t SOLSTICE_CALL ProgressRecorder::Record(std::uint64_t offset) {
  calls.push_back(offset);
  // The current call is already in the list when it is counted. With stopAtCall 0 the first call
  // answers zero; with 2 the first two go on and the third answers zero.
  return stopAtCall >= 0 && static_cast<int>(calls.size()) > stopAtCall ? 0 : 1;
}

void ChunkSet::AddChunkOf(const Bytes& bytes) {
  Add(Platform::WeakKeyOf(bytes.data(), bytes.size()),
      Platform::DigestTextOf(bytes.data(), bytes.size()), bytes.size());
}

void ChunkSet::Add(std::uint64_t key, const std::string& digest, std::uint64_t length) {
  chunks_.push_back({key, digest, length});
}

void ChunkSet::FillTable(Platform::ChunkTable* table) const {
  std::vector<ChunkRecord> records;
  for (const ReferenceChunk& chunk : chunks_) {
    ChunkRecord record{};
    record.weakKey = chunk.weakKey;
    // The pointer leads into the string held by chunks_, which stays unchanged while the table
    // takes the records. The record array itself is gone once this method returns.
    record.digest = chunk.digest.c_str();
    record.length = chunk.length;
    records.push_back(record);
  }
  table->AddRecords(records.data(), static_cast<std::int32_t>(records.size()));
}

Platform::ScanPath BestPath() {
  return Platform::ChooseScanPath(&Platform::QueryCpuid, &Platform::ReadXcr0);
}

namespace {

ScanResult RunScanOn(const Platform::ChunkTable& table, MemoryScanEnvironment& environment,
                     std::uint64_t n, bool aligned, bool withProgress,
                     std::vector<ChunkMatch>* elements, Platform::ScanPath path) {
  std::uint64_t size = 0;
  std::vector<ChunkMatch> own;
  if (elements == nullptr) {
    environment.QuerySize(&size);
    // With 100 bytes and n = 30 this gives 3 + 1 + 4 = 8 elements. An n of zero is handled apart,
    // because the division would fail.
    const std::size_t room = (n == 0 ? 1 : static_cast<std::size_t>(size / n) + 1) + 4;
    own.assign(room, ChunkMatch{});
    // The marker makes unused elements differ from zeroed ones, so a scan that merely clears the
    // spare elements is noticed too.
    for (ChunkMatch& element : own) element.offset = 0xDEADBEEF;
    elements = &own;
  }
  // This copy has to be taken before the scan, since the elements past the count are compared with
  // it afterwards.
  const std::vector<ChunkMatch> before = *elements;
  ProgressRecorder::calls.clear();
  ScanResult result;
  result.count = Platform::ScanFileForChunks(table, environment, n, elements->data(),
                                             withProgress ? &ProgressRecorder::Record : nullptr,
                                             aligned, path);
  result.progress = ProgressRecorder::calls;
  for (std::int32_t i = 0; i < result.count; ++i) {
    const ChunkMatch& element = (*elements)[i];
    result.matches.push_back({element.digest ? element.digest : "", element.offset});
  }
  for (std::size_t i = result.count; i < elements->size(); ++i) {
    // Comparing raw bytes catches a write to any part of an element, not just a changed digest
    // text.
    if (std::memcmp(&(*elements)[i], &before[i], sizeof(ChunkMatch)) != 0) {
      result.restUntouched = false;
    }
  }
  return result;
}

}  // namespace

ScanResult RunScan(const Platform::ChunkTable& table, MemoryScanEnvironment& environment,
                   std::uint64_t n, bool aligned, bool withProgress,
                   std::vector<ChunkMatch>* elements) {
  return RunScanOn(table, environment, n, aligned, withProgress, elements, BestPath());
}

ScanResult RunScan(const Platform::ChunkTable& table, MemoryScanEnvironment& environment,
                   std::uint64_t n, bool aligned, Platform::ScanPath path) {
  return RunScanOn(table, environment, n, aligned, true, nullptr, path);
}

// The same seed gives the same bytes on a given standard library, so a failure can be repeated. A
// small alphabet makes equal stretches likely: 2 yields only the bytes 0 and 1. It must be at
// least 1, and above 256 the cast would fold values together.
Bytes RandomBytes(std::uint32_t seed, std::size_t size, int alphabet) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, alphabet - 1);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random));
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace ZVK::Testing
