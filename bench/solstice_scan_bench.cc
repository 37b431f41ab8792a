// Speed of SolsticeNative's file chunk scan on 256 MiB files, at block
// sizes of 2 KiB, 64 KiB and 1 MiB, on each code path (portable, SSE2,
// AVX2; a path the processor lacks is skipped). Every benchmark but the
// InMemory ones reads a real file from the page cache through the OS layer,
// as the export does.
//
//   BM_RollingNoMatch   rolling scan of a file that shares nothing with the
//                       table (the table holds the chunks of another file)
//   BM_AllChunks        the basis file scanned against its own table, in the
//                       rolling and the aligned mode: every block is a match
//   BM_Insertions       the basis file with 20 small insertions, rolling;
//                       counters tell the chunks found and those expected
//   BM_Sha256           OpenSSL SHA-256 over the same file in blocks of n
//                       bytes, the ceiling for BM_AllChunks
//   BM_RollingUpdate    the plain rolling update of A and B alone, one
//                       byte at a time, for scale
//   BM_Concurrent       1 to 15 scans at once on threads, each of its own
//                       256 MiB file, against one shared table of 100,000
//                       entries at 64 KiB; miss and all-match files;
//                       aggregate bytes per second
//   BM_TableSize        rolling miss scan of 64 MiB at 64 KiB against tables
//                       of 4 thousand to 10 million random entries
//   BM_LoadTable        InitializeWithChunks-style loading of 1.6 million
//                       records into an empty table; memory per entry
//   BM_AddOne           adding one record per call to a table of a million
//   BM_SameKey          a 256 KiB scan of zeros at 2 KiB with 10,000 entries
//                       of key 0 and length 2 KiB that match nothing
//   BM_EveryChunkNoMatch the every-chunk scan (every entry at every offset,
//                       large reads) of the same file that shares nothing
//                       with the table: its miss path, beside
//                       BM_RollingNoMatch's
//   BM_EveryChunkAllChunks the every-chunk scan of the basis file against
//                       its own table: a hit every n bytes, n - 1 misses
//                       between them
//   BM_RollingNoMatchInMemory, BM_AllChunksInMemory, BM_InsertionsInMemory,
//   BM_EveryChunkNoMatchInMemory
//                       the miss, all-match and edited cases with the file
//                       held in memory: the same reads of n bytes, each a
//                       copy instead of a system call, and the task
//                       allocator for the digest texts, so that the figures
//                       are the scan's own cost
//
// The files are made once (deterministic content) in $ZVK_BENCH_DIR, or in
// the temporary directory; scripts/bench-solstice.sh runs rdiff on the same
// files and prints the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "os/caller_file.h"
#include "os/task_allocator.h"
#include "solstice/chunk_scan.h"
#include "solstice/chunk_table.h"
#include "solstice/digest_text.h"
#include "solstice/every_chunk_scan.h"
#include "solstice/scan_environment.h"
#include "solstice/scan_path.h"
#include "solstice/weak_key.h"

namespace {

using namespace ZVK;

// 256 MiB, or $ZVK_BENCH_FILE_MIB mebibytes (small files keep a run under
// callgrind short; use a directory of its own for them).
std::size_t FileSize() {
  static const std::size_t size = [] {
    const char* mib = std::getenv("ZVK_BENCH_FILE_MIB");
    const long value = mib ? std::strtol(mib, nullptr, 10) : 0;
    return value > 0 ? static_cast<std::size_t>(value) << 20 : std::size_t{256} << 20;
  }();
  return size;
}
constexpr int kInsertions = 20;

std::filesystem::path BenchDir() {
  const char* dir = std::getenv("ZVK_BENCH_DIR");
  std::filesystem::path path = dir ? std::filesystem::path(dir)
                                   : std::filesystem::temp_directory_path() / "zvk-solstice-bench";
  std::filesystem::create_directories(path);
  return path;
}

std::vector<std::uint8_t> RandomContent(std::uint64_t seed, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::mt19937_64 random(seed);
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t word = random();
    std::memcpy(&bytes[i], &word, 8);
  }
  return bytes;
}

// Where the insertions go and how long each is: spread over the file.
std::vector<std::pair<std::size_t, std::size_t>> Insertions() {
  std::vector<std::pair<std::size_t, std::size_t>> at;
  std::mt19937_64 random(99);
  for (int i = 0; i < kInsertions; ++i) {
    const std::size_t offset =
        (FileSize() / kInsertions) * i + random() % (FileSize() / kInsertions);
    at.emplace_back(offset, 1 + random() % 16);
  }
  return at;
}

std::uintmax_t SizeOrZero(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

struct Files {
  std::filesystem::path basis, other, inserted;
  std::vector<std::uint8_t> basisBytes;
};

const Files& BenchFiles() {
  static const Files files = [] {
    Files f;
    const auto dir = BenchDir();
    f.basis = dir / "basis.bin";
    f.other = dir / "other.bin";
    f.inserted = dir / "inserted.bin";
    f.basisBytes = RandomContent(1, FileSize());
    if (SizeOrZero(f.basis) != FileSize()) {
      WriteFile(f.basis, f.basisBytes);
    }
    if (SizeOrZero(f.other) != FileSize()) {
      WriteFile(f.other, RandomContent(2, FileSize()));
    }
    std::vector<std::uint8_t> inserted;
    std::size_t from = 0;
    for (const auto& [offset, length] : Insertions()) {
      inserted.insert(inserted.end(), f.basisBytes.begin() + from, f.basisBytes.begin() + offset);
      inserted.insert(inserted.end(), length, 0xA5);
      from = offset;
    }
    inserted.insert(inserted.end(), f.basisBytes.begin() + from, f.basisBytes.end());
    if (SizeOrZero(f.inserted) != inserted.size()) {
      WriteFile(f.inserted, inserted);
    }
    return f;
  }();
  return files;
}

// The table of the basis file's chunks of n bytes (and the short last one).
const Platform::ChunkTable& BasisTable(std::size_t n) {
  static std::map<std::size_t, std::unique_ptr<Platform::ChunkTable>> tables;
  auto& table = tables[n];
  if (!table) {
    const auto& bytes = BenchFiles().basisBytes;
    std::vector<std::string> texts;
    std::vector<ChunkRecord> records;
    for (std::size_t at = 0; at < bytes.size(); at += n) {
      const std::size_t length = std::min(n, bytes.size() - at);
      texts.push_back(Platform::DigestTextOf(&bytes[at], length));
    }
    for (std::size_t i = 0, at = 0; at < bytes.size(); ++i, at += n) {
      ChunkRecord record{};
      const std::size_t length = std::min(n, bytes.size() - at);
      record.weakKey = Platform::WeakKeyOf(&bytes[at], length);
      record.digest = texts[i].c_str();
      record.length = length;
      records.push_back(record);
    }
    table = std::make_unique<Platform::ChunkTable>();
    table->AddRecords(records.data(), static_cast<std::int32_t>(records.size()));
  }
  return *table;
}

// Frees the digest texts of the first `count` matches.
void FreeTexts(std::vector<ChunkMatch>& matches, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    Os::TaskMemFree(matches[i].digest);
    matches[i].digest = nullptr;
  }
}

std::int32_t ScanOnce(const std::filesystem::path& path, const Platform::ChunkTable& table,
                      std::size_t n, bool aligned, std::vector<ChunkMatch>& matches,
                      Platform::ScanPath scanPath) {
  std::uint32_t error = 0;
  const Os::NativeFile file = Os::OpenFileForReading(path.string(), &error);
  if (file == Os::kInvalidNativeFile) std::abort();
  Platform::OsScanEnvironment environment(file);
  const std::int32_t count = Platform::ScanFileForChunks(table, environment, n, matches.data(),
                                                         nullptr, aligned, scanPath);
  Os::CloseFile(file);
  FreeTexts(matches, count);
  return count;
}

// The file's bytes in memory, read through the same interface as the file:
// one Read call per block of n bytes, each a memcpy, and digest texts from
// the task allocator, as OsScanEnvironment's are. Against BM_AllChunks and
// the others this leaves out the system calls and nothing else.
class InMemoryScanEnvironment final : public Platform::ScanEnvironment {
 public:
  explicit InMemoryScanEnvironment(const std::vector<std::uint8_t>& content) : content_(content) {}
  bool QuerySize(std::uint64_t* size) override {
    *size = content_.size();
    return true;
  }
  bool Read(std::uint8_t* buffer, std::uint32_t size, std::uint32_t* bytesRead) override {
    const std::size_t count = std::min<std::size_t>(size, content_.size() - position_);
    std::memcpy(buffer, content_.data() + position_, count);
    position_ += count;
    *bytesRead = static_cast<std::uint32_t>(count);
    return true;
  }
  void* AllocateText(std::size_t size) override { return Os::TaskMemAlloc(size); }
  void FreeText(void* block) override { Os::TaskMemFree(block); }

 private:
  const std::vector<std::uint8_t>& content_;
  std::size_t position_ = 0;
};

// The bytes of one of the benchmark files, read once.
const std::vector<std::uint8_t>& ContentOf(const std::filesystem::path& path) {
  static std::map<std::filesystem::path, std::vector<std::uint8_t>> contents;
  auto& bytes = contents[path];
  if (bytes.empty()) {
    bytes.resize(SizeOrZero(path));
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return bytes;
}

// One scan of `content` through InMemoryScanEnvironment, as ScanOnce.
std::int32_t ScanOnceInMemory(const std::vector<std::uint8_t>& content,
                              const Platform::ChunkTable& table, std::size_t n, bool aligned,
                              std::vector<ChunkMatch>& matches, Platform::ScanPath scanPath) {
  InMemoryScanEnvironment environment(content);
  const std::int32_t count = Platform::ScanFileForChunks(table, environment, n, matches.data(),
                                                         nullptr, aligned, scanPath);
  FreeTexts(matches, count);
  return count;
}

// Counts the hits of an every-chunk scan.
class CountingSink final : public Platform::ChunkHitSink {
 public:
  bool Found(const ChunkHit*, std::uint32_t count) override {
    hits += count;
    return true;
  }
  bool Progress(std::uint64_t) override { return true; }
  std::uint64_t hits = 0;
};

// The path is the last argument of every scan benchmark.
bool TakePath(benchmark::State& state, std::size_t argument, Platform::ScanPath* path) {
  *path = static_cast<Platform::ScanPath>(state.range(argument));
  if (Platform::ProcessorSupports(*path)) return true;
  state.SkipWithError("the processor lacks this path");
  return false;
}

// Where a single-scan benchmark reads its file from.
enum class Source { kFile, kMemory };

void RunScanBenchmark(benchmark::State& state, const std::filesystem::path& path, bool aligned,
                      double expectedMatches, std::size_t pathArgument, Source source) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  Platform::ScanPath scanPath;
  if (!TakePath(state, pathArgument, &scanPath)) return;
  const auto& table = BasisTable(n);
  const std::vector<std::uint8_t>* content = source == Source::kMemory ? &ContentOf(path) : nullptr;
  const std::uintmax_t size = content ? content->size() : std::filesystem::file_size(path);
  std::vector<ChunkMatch> matches(size / n + 1);
  std::int32_t count = 0;
  for (auto _ : state) {
    count = content ? ScanOnceInMemory(*content, table, n, aligned, matches, scanPath)
                    : ScanOnce(path, table, n, aligned, matches, scanPath);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["matches"] = count;
  if (expectedMatches >= 0) state.counters["expected"] = expectedMatches;
}

// Every chunk of the basis file, at n bytes.
double AllChunksExpected(std::size_t n) { return static_cast<double>((FileSize() + n - 1) / n); }

// Every chunk that no insertion falls into, found at its shifted offset.
double InsertionsExpected(std::size_t n) {
  std::vector<bool> hit((FileSize() + n - 1) / n, false);
  for (const auto& [offset, length] : Insertions()) hit[offset / n] = true;
  double expected = 0;
  for (const bool h : hit) expected += h ? 0 : 1;
  return expected;
}

void BM_RollingNoMatch(benchmark::State& state) {
  RunScanBenchmark(state, BenchFiles().other, false, 0, 1, Source::kFile);
}

void BM_AllChunks(benchmark::State& state) {
  RunScanBenchmark(state, BenchFiles().basis, state.range(1) != 0,
                   AllChunksExpected(static_cast<std::size_t>(state.range(0))), 2, Source::kFile);
}

void BM_Insertions(benchmark::State& state) {
  RunScanBenchmark(state, BenchFiles().inserted, false,
                   InsertionsExpected(static_cast<std::size_t>(state.range(0))), 1, Source::kFile);
}

// The same three with the file held in memory.
void BM_RollingNoMatchInMemory(benchmark::State& state) {
  RunScanBenchmark(state, BenchFiles().other, false, 0, 1, Source::kMemory);
}

void BM_AllChunksInMemory(benchmark::State& state) {
  RunScanBenchmark(state, BenchFiles().basis, state.range(1) != 0,
                   AllChunksExpected(static_cast<std::size_t>(state.range(0))), 2, Source::kMemory);
}

void BM_InsertionsInMemory(benchmark::State& state) {
  RunScanBenchmark(state, BenchFiles().inserted, false,
                   InsertionsExpected(static_cast<std::size_t>(state.range(0))), 1,
                   Source::kMemory);
}

void RunEveryChunkBenchmark(benchmark::State& state, const std::filesystem::path& path,
                            Source source) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  Platform::ScanPath scanPath;
  if (!TakePath(state, 1, &scanPath)) return;
  const auto& table = BasisTable(n);
  const std::vector<std::uint8_t>* content = source == Source::kMemory ? &ContentOf(path) : nullptr;
  const std::uintmax_t size = content ? content->size() : std::filesystem::file_size(path);
  std::uint64_t hits = 0;
  for (auto _ : state) {
    CountingSink sink;
    if (content) {
      InMemoryScanEnvironment environment(*content);
      Platform::ScanFileForEveryChunk(table, environment, n, sink, scanPath);
    } else {
      std::uint32_t error = 0;
      const Os::NativeFile file = Os::OpenFileForReading(path.string(), &error);
      if (file == Os::kInvalidNativeFile) std::abort();
      Platform::OsScanEnvironment environment(file);
      Platform::ScanFileForEveryChunk(table, environment, n, sink, scanPath);
      Os::CloseFile(file);
    }
    hits = sink.hits;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["matches"] = static_cast<double>(hits);
}

void BM_EveryChunkNoMatch(benchmark::State& state) {
  RunEveryChunkBenchmark(state, BenchFiles().other, Source::kFile);
}

void BM_EveryChunkNoMatchInMemory(benchmark::State& state) {
  RunEveryChunkBenchmark(state, BenchFiles().other, Source::kMemory);
}

void BM_EveryChunkAllChunks(benchmark::State& state) {
  RunEveryChunkBenchmark(state, BenchFiles().basis, Source::kFile);
}

void BM_Sha256(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const auto& bytes = BenchFiles().basisBytes;
  for (auto _ : state) {
    std::uint8_t digest[Platform::kDigestSize];
    for (std::size_t at = 0; at < bytes.size(); at += n) {
      Platform::Sha256(&bytes[at], std::min(n, bytes.size() - at), digest);
      benchmark::DoNotOptimize(digest);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_RollingUpdate(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const auto& bytes = BenchFiles().basisBytes;
  for (auto _ : state) {
    std::uint32_t a = 0, b = 0, mix = 0;
    for (std::size_t i = n; i < bytes.size(); ++i) {
      a += bytes[i] - bytes[i - n];
      b += a - static_cast<std::uint32_t>(n) * bytes[i - n];
      mix ^= static_cast<std::uint32_t>(Platform::ComposeWeakKey(a, b));
    }
    benchmark::DoNotOptimize(mix);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// ------------------------------------------------------- many scans at once

constexpr int kConcurrentFiles = 15;
constexpr std::size_t kConcurrentN = 64 << 10;
constexpr std::size_t kSharedEntries = 100'000;

// A random record of length n with a digest text of its own.
struct RandomRecords {
  std::vector<std::string> texts;
  std::vector<ChunkRecord> records;
  void Add(std::uint64_t key, std::string text, std::uint64_t length) {
    texts.push_back(std::move(text));
    ChunkRecord record{};
    record.weakKey = key;
    record.length = length;
    records.push_back(record);
  }
  void AddRandom(std::mt19937_64& random, std::size_t count, std::uint64_t length) {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t digest[Platform::kDigestSize];
      for (std::size_t b = 0; b < Platform::kDigestSize; b += 8) {
        const std::uint64_t word = random();
        std::memcpy(digest + b, &word, 8);
      }
      Add(random() & ((std::uint64_t{1} << 48) - 1), Platform::FormatDigestText(digest).data(),
          length);
    }
  }
  // The texts are in place now; the vector no longer moves.
  const ChunkRecord* Finish() {
    for (std::size_t i = 0; i < records.size(); ++i) records[i].digest = texts[i].c_str();
    return records.data();
  }
};

struct ConcurrentSetup {
  std::vector<std::filesystem::path> files;
  Platform::ChunkTable allMatch;  // the chunks of every file, and filler
  Platform::ChunkTable miss;      // as many random entries
};

const ConcurrentSetup& Concurrent() {
  static ConcurrentSetup* setup = [] {
    auto* s = new ConcurrentSetup;
    RandomRecords chunks;
    for (int i = 0; i < kConcurrentFiles; ++i) {
      const auto path = BenchDir() / ("concurrent-" + std::to_string(i) + ".bin");
      const auto bytes = RandomContent(1000 + i, FileSize());
      if (SizeOrZero(path) != FileSize()) WriteFile(path, bytes);
      s->files.push_back(path);
      for (std::size_t at = 0; at < FileSize(); at += kConcurrentN) {
        chunks.Add(Platform::WeakKeyOf(&bytes[at], kConcurrentN),
                   Platform::DigestTextOf(&bytes[at], kConcurrentN), kConcurrentN);
      }
    }
    std::mt19937_64 random(7);
    chunks.AddRandom(random, kSharedEntries - chunks.records.size(), kConcurrentN);
    s->allMatch.AddRecords(chunks.Finish(), static_cast<std::int32_t>(chunks.records.size()));
    RandomRecords other;
    other.AddRandom(random, kSharedEntries, kConcurrentN);
    s->miss.AddRecords(other.Finish(), static_cast<std::int32_t>(other.records.size()));
    return s;
  }();
  return *setup;
}

void BM_Concurrent(benchmark::State& state) {
  const int scans = static_cast<int>(state.range(0));
  const bool allMatch = state.range(1) != 0;
  Platform::ScanPath scanPath;
  if (!TakePath(state, 2, &scanPath)) return;
  const ConcurrentSetup& setup = Concurrent();
  const Platform::ChunkTable& table = allMatch ? setup.allMatch : setup.miss;
  std::vector<std::vector<ChunkMatch>> matches(
      scans, std::vector<ChunkMatch>(FileSize() / kConcurrentN + 1));
  std::vector<std::int32_t> counts(scans);
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int i = 0; i < scans; ++i) {
      threads.emplace_back([&, i] {
        counts[i] = ScanOnce(setup.files[i], table, kConcurrentN, false, matches[i], scanPath);
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * scans * FileSize()));
  state.counters["matches"] = counts[0];
}

// ------------------------------------------------------------ table size

constexpr std::size_t kTableScanSize = 64u << 20;

void BM_TableSize(benchmark::State& state) {
  const std::size_t entries = static_cast<std::size_t>(state.range(0));
  Platform::ScanPath scanPath;
  if (!TakePath(state, 1, &scanPath)) return;
  const auto path = BenchDir() / "table-size.bin";
  if (SizeOrZero(path) != kTableScanSize) WriteFile(path, RandomContent(3, kTableScanSize));
  Platform::ChunkTable table;
  {
    RandomRecords random;
    std::mt19937_64 generator(entries);
    random.AddRandom(generator, entries, kConcurrentN);
    table.AddRecords(random.Finish(), static_cast<std::int32_t>(entries));
  }
  std::vector<ChunkMatch> matches(kTableScanSize / kConcurrentN + 1);
  for (auto _ : state) ScanOnce(path, table, kConcurrentN, false, matches, scanPath);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTableScanSize));
  state.counters["bytes_per_entry"] =
      static_cast<double>(table.memoryUse()) / static_cast<double>(entries);
}

// --------------------------------------------------------------- loading

void BM_LoadTable(benchmark::State& state) {
  const std::size_t entries = static_cast<std::size_t>(state.range(0));
  RandomRecords random;
  std::mt19937_64 generator(11);
  random.AddRandom(generator, entries, kConcurrentN);
  const ChunkRecord* records = random.Finish();
  double bytesPerEntry = 0;
  std::optional<Platform::ChunkTable> table;
  for (auto _ : state) {
    table.emplace();
    table->AddRecords(records, static_cast<std::int32_t>(entries));
    bytesPerEntry = static_cast<double>(table->memoryUse()) / static_cast<double>(entries);
    state.PauseTiming();  // the table's destruction is not loading
    table.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * entries));
  state.counters["bytes_per_entry"] = bytesPerEntry;
}

void BM_AddOne(benchmark::State& state) {
  // One record per call into a table that already holds a million.
  const std::size_t base = static_cast<std::size_t>(state.range(0));
  RandomRecords random;
  std::mt19937_64 generator(13);
  random.AddRandom(generator, base + 200'000, kConcurrentN);
  const ChunkRecord* records = random.Finish();
  Platform::ChunkTable table;
  table.AddRecords(records, static_cast<std::int32_t>(base));
  std::size_t next = base;
  for (auto _ : state) {
    if (next == random.records.size()) {
      state.SkipWithError("ran out of prepared records");
      break;
    }
    table.AddRecords(records + next++, 1);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// ----------------------------------------------------- one key, many entries

void BM_SameKey(benchmark::State& state) {
  constexpr std::size_t kN = 2048;
  constexpr std::size_t kSize = 256 << 10;
  const auto path = BenchDir() / "zeros.bin";
  if (SizeOrZero(path) != kSize) WriteFile(path, std::vector<std::uint8_t>(kSize, 0));
  RandomRecords random;
  std::mt19937_64 generator(17);
  random.AddRandom(generator, 10'000, kN);
  for (ChunkRecord& record : random.records) record.weakKey = 0;  // the key of every zero window
  Platform::ChunkTable table;
  table.AddRecords(random.Finish(), 10'000);
  std::vector<ChunkMatch> matches(kSize / kN + 1);
  const Platform::ScanPath scanPath =
      Platform::ChooseScanPath(&Platform::QueryCpuid, &Platform::ReadXcr0);
  for (auto _ : state) ScanOnce(path, table, kN, false, matches, scanPath);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

// ------------------------------------------------------------- registration

constexpr std::int64_t kBlockSizes[] = {2 << 10, 64 << 10, 1 << 20};

void EveryPath(benchmark::internal::Benchmark* b, std::vector<std::int64_t> args) {
  for (const Platform::ScanPath path : Platform::kAllScanPaths) {
    std::vector<std::int64_t> withPath = args;
    withPath.push_back(static_cast<std::int64_t>(path));
    b->Args(withPath);
  }
}

void BlockSizesAndPaths(benchmark::internal::Benchmark* b) {
  b->ArgNames({"n", "path"});
  for (const std::int64_t n : kBlockSizes) EveryPath(b, {n});
}

void BlockSizesModesAndPaths(benchmark::internal::Benchmark* b) {
  b->ArgNames({"n", "aligned", "path"});
  for (const std::int64_t n : kBlockSizes) {
    EveryPath(b, {n, 0});
    EveryPath(b, {n, 1});
  }
}

void BlockSizes(benchmark::internal::Benchmark* b) {
  for (const std::int64_t n : kBlockSizes) b->Arg(n);
}

void ScansAndCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"scans", "allmatch", "path"});
  const auto best = static_cast<std::int64_t>(
      Platform::ChooseScanPath(&Platform::QueryCpuid, &Platform::ReadXcr0));
  for (const std::int64_t allMatch : {0, 1}) {
    for (const std::int64_t scans : {1, 2, 4, 8, 15}) b->Args({scans, allMatch, best});
  }
}

void TableSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"entries", "path"});
  const auto best = static_cast<std::int64_t>(
      Platform::ChooseScanPath(&Platform::QueryCpuid, &Platform::ReadXcr0));
  for (const std::int64_t entries : {4096, 100'000, 1'600'000, 10'000'000}) {
    b->Args({entries, best});
  }
}

BENCHMARK(BM_RollingNoMatch)
    ->Apply(BlockSizesAndPaths)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_AllChunks)
    ->Apply(BlockSizesModesAndPaths)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_Insertions)->Apply(BlockSizesAndPaths)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_EveryChunkNoMatch)
    ->Apply(BlockSizesAndPaths)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_EveryChunkAllChunks)
    ->Apply(BlockSizesAndPaths)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_Sha256)->Apply(BlockSizes)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_RollingUpdate)->Arg(2 << 10)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Concurrent)
    ->Apply(ScansAndCases)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();
BENCHMARK(BM_TableSize)->Apply(TableSizes)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LoadTable)->Arg(1'600'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddOne)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Iterations(100'000);
BENCHMARK(BM_SameKey)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_RollingNoMatchInMemory)
    ->Apply(BlockSizesAndPaths)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_AllChunksInMemory)
    ->Apply(BlockSizesModesAndPaths)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_InsertionsInMemory)
    ->Apply(BlockSizesAndPaths)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_EveryChunkNoMatchInMemory)
    ->Apply(BlockSizesAndPaths)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
