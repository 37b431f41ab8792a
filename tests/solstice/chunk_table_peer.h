// What only the tests read of a chunk table: the sizes of its indexes.
#pragma once

#include <cstddef>

#include "solstice/chunk_table.h"

namespace ZVK::Platform {

class ChunkTablePeer {
 public:
  // The slots of the weak index, the table's buckets.
  static std::size_t BucketCount(const ChunkTable& table) { return table.weakSlots_.size(); }
};

}  // namespace ZVK::Platform
