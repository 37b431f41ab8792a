// Speed of SolsticeNative's file chunk scan on 256 MiB files, at block
// sizes of 2 KiB, 64 KiB and 1 MiB. Every benchmark reads a real file from
// the page cache through the OS layer, as the export does.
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
//
// The files are made once (deterministic content) in $ZVK_BENCH_DIR, or in
// the temporary directory; scripts/bench-solstice.sh runs rdiff on the same
// files and prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "os/caller_file.h"
#include "os/task_allocator.h"
#include "solstice/chunk_scan.h"
#include "solstice/chunk_table.h"
#include "solstice/digest_text.h"
#include "solstice/scan_environment.h"
#include "solstice/weak_key.h"

namespace {

using namespace ZVK;

constexpr std::size_t kFileSize = 256u << 20;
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
    const std::size_t offset = (kFileSize / kInsertions) * i + random() % (kFileSize / kInsertions);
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
    f.basisBytes = RandomContent(1, kFileSize);
    if (SizeOrZero(f.basis) != kFileSize) {
      WriteFile(f.basis, f.basisBytes);
    }
    if (SizeOrZero(f.other) != kFileSize) {
      WriteFile(f.other, RandomContent(2, kFileSize));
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

std::int32_t ScanOnce(const std::filesystem::path& path, const Platform::ChunkTable& table,
                      std::size_t n, bool aligned, std::vector<ChunkMatch>& matches) {
  std::uint32_t error = 0;
  const Os::NativeFile file = Os::OpenFileForReading(path.string(), &error);
  if (file == Os::kInvalidNativeFile) std::abort();
  Platform::OsScanEnvironment environment(file);
  const std::int32_t count = Platform::ScanFileForChunks(
      table, environment, n, matches.data(), nullptr, aligned, Platform::ScanPath::kAvx2);
  Os::CloseFile(file);
  for (std::int32_t i = 0; i < count; ++i) {
    Os::TaskMemFree(matches[i].digest);
    matches[i].digest = nullptr;
  }
  return count;
}

void RunScanBenchmark(benchmark::State& state, const std::filesystem::path& path, bool aligned,
                      double expectedMatches) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const auto& table = BasisTable(n);
  const std::uintmax_t size = std::filesystem::file_size(path);
  std::vector<ChunkMatch> matches(size / n + 1);
  std::int32_t count = 0;
  for (auto _ : state) count = ScanOnce(path, table, n, aligned, matches);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["matches"] = count;
  if (expectedMatches >= 0) state.counters["expected"] = expectedMatches;
}

void BM_RollingNoMatch(benchmark::State& state) {
  RunScanBenchmark(state, BenchFiles().other, false, 0);
}

void BM_AllChunks(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  RunScanBenchmark(state, BenchFiles().basis, state.range(1) != 0,
                   static_cast<double>((kFileSize + n - 1) / n));
}

void BM_Insertions(benchmark::State& state) {
  // Every chunk that no insertion falls into is expected at its shifted
  // offset.
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  std::vector<bool> hit((kFileSize + n - 1) / n, false);
  for (const auto& [offset, length] : Insertions()) hit[offset / n] = true;
  double expected = 0;
  for (const bool h : hit) expected += h ? 0 : 1;
  RunScanBenchmark(state, BenchFiles().inserted, false, expected);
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

constexpr std::int64_t kBlockSizes[] = {2 << 10, 64 << 10, 1 << 20};

void BlockSizes(benchmark::internal::Benchmark* b) {
  for (const std::int64_t n : kBlockSizes) b->Arg(n);
}

void BlockSizesAndModes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"n", "aligned"});
  for (const std::int64_t n : kBlockSizes) {
    b->Args({n, 0});
    b->Args({n, 1});
  }
}

BENCHMARK(BM_RollingNoMatch)->Apply(BlockSizes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AllChunks)->Apply(BlockSizesAndModes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Insertions)->Apply(BlockSizes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Sha256)->Apply(BlockSizes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RollingUpdate)->Arg(2 << 10)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
