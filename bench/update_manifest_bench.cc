// The update manifest's own costs, for a version of 10 GB in 1,000 files at
// 64 KiB chunks (160,000 chunks, a manifest of 6.1 MB):
//
//   BM_DecodeManifest  checking and reading it (the digest, every path and
//                      count), what plan and apply do first
//   BM_EncodeManifest  writing its bytes and digest
//
// bench/update_vs_peers.py measures whole updates beside zsync and rdiff.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/zvk_update/manifest.h"

namespace {

using namespace ZVK::Update;

Manifest TenGigabytes() {
  Manifest m;
  m.chunkLength = 64 << 10;
  constexpr std::uint64_t kFiles = 1000, kChunksPerFile = 160;
  for (std::uint64_t i = 0; i < kFiles; ++i) {
    ManifestFile file;
    file.path = "data/folder" + std::to_string(i / 100) + "/asset" + std::to_string(i) + ".pak";
    file.size = kChunksPerFile * m.chunkLength - i;  // a short last chunk each
    file.chunkCount = kChunksPerFile;
    file.digest.fill(static_cast<std::uint8_t>(i));
    m.files.push_back(file);
    for (std::uint64_t j = 0; j < kChunksPerFile; ++j) {
      ManifestChunk chunk;
      chunk.weakKey = (i * kChunksPerFile + j) * 0x9E3779B97F4Aull & 0xFFFFFFFFFFFFull;
      chunk.digest.fill(static_cast<std::uint8_t>(j));
      chunk.digest[0] = static_cast<std::uint8_t>(i);
      m.chunks.push_back(chunk);
    }
  }
  std::sort(m.files.begin(), m.files.end(),
            [](const ManifestFile& a, const ManifestFile& b) { return a.path < b.path; });
  std::uint64_t first = 0;
  for (ManifestFile& file : m.files) {
    file.firstChunk = first;
    first += file.chunkCount;
  }
  return m;
}

void BM_DecodeManifest(benchmark::State& state) {
  Manifest m = TenGigabytes();
  const std::vector<std::uint8_t> bytes = EncodeManifest(&m);
  for (auto _ : state) {
    Manifest read;
    std::string error;
    if (!DecodeManifest(bytes.data(), bytes.size(), &read, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(read.chunks.data());
  }
  state.counters["chunks"] = static_cast<double>(m.chunks.size());
  state.counters["manifest_bytes"] = static_cast<double>(bytes.size());
}

void BM_EncodeManifest(benchmark::State& state) {
  Manifest m = TenGigabytes();
  for (auto _ : state) {
    const std::vector<std::uint8_t> bytes = EncodeManifest(&m);
    benchmark::DoNotOptimize(bytes.data());
  }
}

BENCHMARK(BM_DecodeManifest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeManifest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
