// The process-wide chunk table of SolsticeNative.
//
// The library's flat interface has no handle: InitializeWithChunks fills one
// table and every ChunksInFile reads it. It is created empty when the library
// is loaded and destroyed with its entries when the library is unloaded.
//
// Thread rule: see ChunkTable; the exports' callers must not load chunks
// while a scan runs.
#pragma once

#include "solstice/chunk_table.h"

namespace ZVK::Platform {

ChunkTable& ProcessChunkTable();

}  // namespace ZVK::Platform
