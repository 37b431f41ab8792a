// What the manifest, the plan and the apply compute over chunks: weak keys
// with the fastest loops of the processor, chunks that are one byte value
// repeated (written without a source), the chunk table of a set of chunks,
// and scans of a range of a file with SolsticeNative's every-chunk scan.
//
// Thread rule: WeakKey, RepeatedByteChunks and ScanRange may run on any
// number of threads at once (a RepeatedByteChunks object is filled on one
// thread first); a TableOfChunks is made on one thread and then scanned on
// any number.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "solstice/solstice_native.h"
#include "tools/zvk_update/sha256_stream.h"

namespace ZVK::Update {

// Hashes a kind of chunk, (length, SHA-256), for the maps that give each
// kind one number: the digest's first bytes are as good as any hash.
struct ChunkKindHash {
  std::size_t operator()(const std::pair<std::uint64_t, Digest>& kind) const {
    std::uint64_t head;
    std::memcpy(&head, kind.second.data(), sizeof head);
    return static_cast<std::size_t>(head ^ kind.first);
  }
};

// The weak key of `size` bytes (solstice_native.h).
std::uint64_t WeakKey(const std::uint8_t* data, std::size_t size);

// Whether a chunk of this key, length and digest is `length` copies of one
// byte value, and which. The digests of such runs are computed once each.
class RepeatedByteChunks {
 public:
  std::optional<std::uint8_t> ValueOf(std::uint64_t weakKey, std::uint64_t length,
                                      const Digest& digest);

 private:
  std::map<std::pair<std::uint8_t, std::uint64_t>, Digest> digests_;
};

// A SolsticeNative chunk table (a table handle of its own) of chunks given
// by key, digest and length; entry i is the i-th chunk added.
class TableOfChunks {
 public:
  TableOfChunks();
  ~TableOfChunks();
  TableOfChunks(const TableOfChunks&) = delete;
  TableOfChunks& operator=(const TableOfChunks&) = delete;

  void Add(std::uint64_t weakKey, const Digest& digest, std::uint64_t length);
  // Loads what was added into the library; false when memory ran out.
  bool Load();
  SolsticeChunkTable* handle() const { return table_; }
  std::size_t size() const { return records_.size(); }

 private:
  SolsticeChunkTable* table_;
  std::vector<std::string> texts_;
  std::vector<ChunkRecord> records_;
};

// Scans the windows that start in [begin, end) of the file at `path`
// (UTF-8) with the every-chunk scan of `table`, windows of n bytes, and
// hands every hit, with its offset in the file, to `found` (on this thread).
// `scanned` grows by the bytes scanned as the scan goes. False with *error
// when the file cannot be read.
bool ScanRange(const TableOfChunks& table, const std::string& path, std::uint64_t begin,
               std::uint64_t end, std::uint32_t n,
               const std::function<void(std::uint64_t offset, std::uint64_t entry)>& found,
               std::atomic<std::uint64_t>* scanned, std::string* error);

// The ranges that a file of `size` bytes is cut into for scans and hashing
// on several threads: pieces of about `piece` bytes, each a whole number of
// chunks of n bytes.
std::vector<std::pair<std::uint64_t, std::uint64_t>> PiecesOf(std::uint64_t size, std::uint32_t n,
                                                              std::uint64_t piece);

}  // namespace ZVK::Update
