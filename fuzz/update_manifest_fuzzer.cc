// zvk-update's manifest decoder, which reads what a server hands a launcher.
//
//   - It decodes a manifest or says what is wrong, in a message that is
//     printable text (it ends up on a player's terminal and in logs).
//   - A manifest it decodes is consistent: paths that are valid on their
//     own and as a set, in order, none leading out of a target folder;
//     chunk counts as the sizes need; repeats in order and inside their
//     files; and its bytes are the only bytes for it (encoded again, they
//     are the input).
//   - Its JSON dump is JSON.
//
// Input: a manifest's bytes. Each input is decoded as it is and again with
// its last 32 bytes made the SHA-256 of the rest, so that inputs reach the
// checks behind the digest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tools/common/printable_text.h"
#include "tools/zvk_update/manifest.h"
#include "tools/zvk_update/update_paths.h"

using namespace ZVK::Update;

namespace {

void CheckConsistent(const Manifest& m, const std::uint8_t* data, std::size_t size) {
  ZVK_FUZZ_CHECK(m.chunkLength >= 1 && m.chunkLength <= kMaxChunkLength);
  std::vector<std::string> paths;
  std::uint64_t chunks = 0;
  const std::filesystem::path target = "/target";
  for (std::size_t i = 0; i < m.files.size(); ++i) {
    const ManifestFile& f = m.files[i];
    ZVK_FUZZ_CHECK(PathFault(f.path).empty());
    ZVK_FUZZ_CHECK(ZVK::Tools::IsPrintableText(f.path));
    ZVK_FUZZ_CHECK(i == 0 || m.files[i - 1].path < f.path);
    // Nothing written for this file lands outside the target.
    const std::filesystem::path where = Under(target, f.path).lexically_normal();
    const std::filesystem::path relative = where.lexically_relative(target);
    ZVK_FUZZ_CHECK(!relative.empty() && *relative.begin() != ".." && *relative.begin() != ".");
    ZVK_FUZZ_CHECK(f.firstChunk == chunks);
    ZVK_FUZZ_CHECK(f.chunkCount == ChunkCountOf(f.size, m.chunkLength));
    chunks += f.chunkCount;
    paths.push_back(f.path);
  }
  ZVK_FUZZ_CHECK(PathSetFault(paths).empty());
  ZVK_FUZZ_CHECK(chunks == m.chunks.size() && chunks <= kMaxChunks);
  for (const ManifestChunk& chunk : m.chunks) ZVK_FUZZ_CHECK(chunk.weakKey < (1ull << 48));
  for (std::size_t i = 0; i < m.repeats.size(); ++i) {
    const ManifestRepeat& r = m.repeats[i];
    ZVK_FUZZ_CHECK(r.chunk < m.chunks.size() && r.file < m.files.size());
    const ManifestFile& owner = m.files[m.FileOfChunk(r.chunk)];
    ZVK_FUZZ_CHECK(r.chunk >= owner.firstChunk && r.chunk - owner.firstChunk < owner.chunkCount);
    const std::uint64_t length = m.ChunkLengthOf(owner, r.chunk - owner.firstChunk);
    ZVK_FUZZ_CHECK(r.offset <= m.files[r.file].size && m.files[r.file].size - r.offset >= length);
    if (i > 0) {
      const ManifestRepeat& before = m.repeats[i - 1];
      ZVK_FUZZ_CHECK(before.chunk < r.chunk || (before.chunk == r.chunk && before.file < r.file));
    }
  }
  Manifest again = m;
  const std::vector<std::uint8_t> bytes = EncodeManifest(&again);
  ZVK_FUZZ_CHECK(bytes.size() == size && std::memcmp(bytes.data(), data, size) == 0);
  ZVK_FUZZ_CHECK(again.digest == m.digest);
  ZVK_FUZZ_CHECK(!nlohmann::json::parse(ManifestJson(m), nullptr, false).is_discarded());
}

// A message that a terminal shows as it is: printable text but for the
// backslashes of the escapes (\xHH) that stand for the bytes it quotes.
bool ShowsAsItIs(std::string message) {
  message.erase(std::remove(message.begin(), message.end(), '\\'), message.end());
  return ZVK::Tools::IsPrintableText(message);
}

void Decode(const std::uint8_t* data, std::size_t size) {
  Manifest manifest;
  std::string error;
  if (DecodeManifest(data, size, &manifest, &error)) {
    ZVK_FUZZ_CHECK(error.empty());
    CheckConsistent(manifest, data, size);
  } else {
    ZVK_FUZZ_CHECK(!error.empty());
    ZVK_FUZZ_CHECK(ShowsAsItIs(error));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Decode(data, size);
  if (size >= 32) {
    std::vector<std::uint8_t> fixed(data, data + size);
    const Digest digest = Sha256Of(fixed.data(), size - 32);
    std::copy(digest.begin(), digest.end(), fixed.end() - 32);
    Decode(fixed.data(), size);
  }
  return 0;
}
