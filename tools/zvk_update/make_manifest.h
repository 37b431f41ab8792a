// Making the manifest of a folder (the new version), on every core.
//
// Three passes over the files, each on `threads` threads in pieces, so that
// one large file does not keep the other cores idle: the chunks' weak keys
// and SHA-256 digests, the files' SHA-256 digests, and the every-chunk scan
// of every file against the version's own chunks, which finds the repeats
// (see manifest.h). Chunks that are one byte value repeated are left out of
// the repeats: anyone writes them without a source.
//
// Thread rule: runs its own threads and returns when they are done.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/zvk_update/manifest.h"

namespace ZVK::Update {

struct MakeManifestOptions {
  std::uint32_t chunkLength = kDefaultChunkLength;
  unsigned threads = 1;
  // Grows by the bytes each pass has read; the three passes read
  // 3 * (the folder's bytes) in all.
  std::atomic<std::uint64_t>* done = nullptr;
};

// The manifest of every regular file under `folder`. False with *error when
// the folder cannot be read, holds a symbolic link or another special
// entry, a path that a manifest cannot hold, or a file that changes while
// it is read.
bool MakeManifest(const std::filesystem::path& folder, const MakeManifestOptions& options,
                  Manifest* manifest, std::string* error);

}  // namespace ZVK::Update
