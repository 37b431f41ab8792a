// The update manifest: what a new version of a folder holds, file by file
// and chunk by chunk, in the compact, versioned byte format of
// docs/update-manifest.md.
//
// A manifest lists every regular file of the new version by its relative
// path (UTF-8, '/' between folders), in byte order of the paths, with its
// size, its SHA-256 and its chunks: the pieces of `chunkLength` bytes from
// its start (the last one shorter), each with its weak key (the 48-bit key
// of solstice_native.h) and its SHA-256. Repeats say where a chunk's bytes
// lie again in another file of the version, away from that file's own chunk
// places, so that an installed file that is already the new version also
// serves such chunks without a scan. The last 32 bytes are the SHA-256 of
// all bytes before them: the manifest's digest, which a launcher may sign.
//
// The same folder gives the same bytes: nothing in a manifest depends on
// time, the order of listing or the machine.
//
// Decoding refuses anything that is not a whole, consistent manifest of a
// known version, with a message that names what is wrong; it never reads
// past the bytes given and allocates no more than they justify.
//
// Thread rule: pure functions; a Manifest is a value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zvk_update/sha256_stream.h"

namespace ZVK::Update {

inline constexpr std::uint32_t kManifestVersion = 1;
inline constexpr std::uint32_t kMaxChunkLength = 1u << 30;
// Chunks are numbered in 32 bits (repeats name them so), as the chunk
// table numbers its entries.
inline constexpr std::uint64_t kMaxChunks = 0xFFFFFFFEu;
inline constexpr std::uint32_t kDefaultChunkLength = 64u << 10;

struct ManifestChunk {
  std::uint64_t weakKey = 0;
  Digest digest{};
};

struct ManifestFile {
  std::string path;
  std::uint64_t size = 0;
  Digest digest{};
  // Its chunks are chunks[firstChunk, firstChunk + chunkCount).
  std::uint64_t firstChunk = 0;
  std::uint64_t chunkCount = 0;
};

// The bytes of chunk `chunk` also lie in file `file` at `offset`.
struct ManifestRepeat {
  std::uint32_t chunk = 0;
  std::uint32_t file = 0;
  std::uint64_t offset = 0;
  bool operator==(const ManifestRepeat&) const = default;
};

struct Manifest {
  std::uint32_t chunkLength = kDefaultChunkLength;
  std::vector<ManifestFile> files;
  std::vector<ManifestChunk> chunks;
  std::vector<ManifestRepeat> repeats;
  // The manifest's digest: set by EncodeManifest and DecodeManifest.
  Digest digest{};

  // The length of chunk `index` of `file` (all but a last one are whole).
  std::uint64_t ChunkLengthOf(const ManifestFile& file, std::uint64_t index) const {
    const std::uint64_t start = index * chunkLength;
    return file.size - start < chunkLength ? file.size - start : chunkLength;
  }
  // The file that chunk `chunk` belongs to, and its index there.
  std::uint32_t FileOfChunk(std::uint64_t chunk) const;
  std::uint64_t totalBytes() const;
};

// How many chunks a file of `size` bytes has.
inline std::uint64_t ChunkCountOf(std::uint64_t size, std::uint32_t chunkLength) {
  return size / chunkLength + (size % chunkLength != 0 ? 1 : 0);
}

// The bytes of `manifest`, whose digest it sets. REQUIRES: a consistent
// manifest (paths valid and in order, chunk counts as the sizes need, repeats
// in order), as MakeManifest makes them.
std::vector<std::uint8_t> EncodeManifest(Manifest* manifest);

// Reads a manifest from `size` bytes. False with *error saying what is wrong
// (*manifest is then unspecified).
bool DecodeManifest(const std::uint8_t* data, std::size_t size, Manifest* manifest,
                    std::string* error);

// The manifest in the file at `path` (UTF-8); false with *error naming the
// file and the fault.
bool ReadManifestFile(const std::string& path, Manifest* manifest, std::string* error);

// Writes `bytes` to `path` beside itself and renames it into place.
bool WriteManifestFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                       std::string* error);

// The manifest as JSON for reading (docs/update-manifest.md shows the form).
std::string ManifestJson(const Manifest& manifest);

}  // namespace ZVK::Update
