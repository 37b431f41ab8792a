// The file chunk scan: reads one file once, front to back, and reports every
// place where a chunk of a ChunkTable occurs.
//
// A window of n bytes moves over the file. Each window's weak key selects
// candidate entries; a candidate of the window's length is confirmed by its
// digest text. In the rolling mode a window that matches nothing moves on by
// one byte and a match makes the next window start right behind the chunk,
// so chunks are found at any offset and never overlap. In the aligned mode
// only the windows at 0, n, 2n, ... are looked up. At the end of the file
// the rolling mode shrinks the last window byte by byte, which finds a short
// last chunk behind unmatched data.
//
// The file is read in blocks of n bytes into one buffer; the window has a
// ring of its own (a whole block read into an empty window trades places
// with the ring instead of being copied). Those two buffers and a batch of
// 256 steps' sums are all the memory a scan takes, apart from the digest
// texts it hands out, whatever the file's size.
//
// Thread rule: the scan runs on the calling thread and calls `progress`
// there. It only reads the table, holding the table's lease from start to
// end, so scans on several threads may share one table and a load of more
// chunks waits until they end. `progress` must not add to the table.
#pragma once

#include <cstdint>

#include "solstice/chunk_table.h"
#include "solstice/scan_environment.h"
#include "solstice/scan_path.h"
#include "solstice/solstice_native.h"

namespace ZVK::Platform {

// Scans the file of `environment` and writes the chunks found into
// `matches`, returning how many elements it wrote (see ChunksInFile in
// solstice_native.h for the whole contract). Never writes more than
// floor(S / n) + 1 elements (1 when n is 0, and at most INT32_MAX), S being
// the size that the environment reported at the start. Returns 0 with
// nothing written when the size cannot be had or the buffers cannot be
// allocated; a chunkLength of 2^32 or more counts as the latter. A null
// `progress` lets the scan go on to the end.
// `path` chooses the per-byte loops; every path gives the same result.
// REQUIRES: `matches` has room for that many elements, each with a digest
// that is null or a block of the environment's AllocateText; the processor
// supports `path`.
std::int32_t ScanFileForChunks(const ChunkTable& table, ScanEnvironment& environment,
                               std::uint64_t chunkLength, ChunkMatch* matches,
                               ProgressCallback progress, bool alignedOnly, ScanPath path);

}  // namespace ZVK::Platform
