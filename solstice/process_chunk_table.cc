// The one chunk table of the process.
#include "solstice/process_chunk_table.h"

namespace ZVK::Platform {
namespace {

ChunkTable processTable;

}  // namespace

ChunkTable& ProcessChunkTable() { return processTable; }

}  // namespace ZVK::Platform
