// The every-chunk scan: reads one file once, front to back, and reports
// every place where any entry of a ChunkTable occurs, overlapping or not.
//
// A window of n bytes moves over the file one byte at a time and never
// jumps: at each offset p the window is the bytes [p, p + n), or at the end
// of the file the shorter rest [p, S) down to its last byte. Each window is
// looked up as the rolling scan looks it up (the key filter a batch ahead,
// the weak index, one SHA-256 of the window), and every entry with the
// window's key, length and digest is reported, as (offset, entry number),
// not just the first. So a table joined from the chunks of many files finds
// each of them, wherever the chunks of another file lie in step or across.
// The empty window is never looked up: an entry of length 0 is never
// reported.
//
// Order: hits come in file order (increasing offsets); hits at the same
// offset come in increasing entry number, the order in which the entries
// were added.
//
// Unlike ChunksInFile this scan is no export contract's: it reads the file
// in blocks of at least 1 MiB (n when larger), which spares the system calls
// of small blocks. Hits are handed over in batches; every hit below the
// offset passed to Progress has been handed over before that call.
//
// Thread rule: the scan runs on the calling thread and calls the sink
// there. It holds the table's lease from start to end, like the rolling
// scan, so the sink must not add to the table.
#pragma once

#include <cstdint>

#include "solstice/chunk_table.h"
#include "solstice/scan_environment.h"
#include "solstice/scan_path.h"
#include "solstice/solstice_native.h"

namespace ZVK::Platform {

// Where the every-chunk scan puts what it finds. Called on the scanning
// thread only.
class ChunkHitSink {
 public:
  virtual ~ChunkHitSink() = default;
  // `count` hits (at least one), in the scan's order. False stops the scan
  // after this batch.
  virtual bool Found(const ChunkHit* hits, std::uint32_t count) = 0;
  // After each block read, with the offset of the window's first byte.
  // False stops the scan.
  virtual bool Progress(std::uint64_t offset) = 0;
};

// The size of the scan's reads, unless n is larger.
inline constexpr std::uint32_t kEveryChunkReadSize = 1u << 20;

// Scans the file of `environment` from its current position (offsets count
// from there) to its end with windows of `chunkLength` bytes, reporting to
// `sink`. Returns the number of hits handed to the sink, or -1 (nothing
// read) when chunkLength is 2^32 or more or the buffers cannot be
// allocated. A chunkLength of 0 reads nothing and returns 0. A failing read
// counts as the end of the file.
// REQUIRES: the processor supports `path`.
std::int64_t ScanFileForEveryChunk(const ChunkTable& table, ScanEnvironment& environment,
                                   std::uint64_t chunkLength, ChunkHitSink& sink, ScanPath path);

}  // namespace ZVK::Platform
