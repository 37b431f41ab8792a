// The chunk table: adding records, the bucket policy and lookups.
#include "solstice/chunk_table.h"

#include <algorithm>
#include <new>
#include <ranges>

namespace ZVK::Platform {

ChunkTable::ChunkTable() {
  byKey_.max_load_factor(1.0f);
  byKey_.rehash(8);
}

bool ChunkTable::AddRecords(const ChunkRecord* records, std::int32_t count) noexcept {
  bool complete = true;
  for (std::int32_t i = 0; i < count; ++i) {
    if (records[i].digest == nullptr) continue;
    if (!Add(records[i])) {
      complete = false;
      break;
    }
  }
  return Reorganise() && complete;
}

bool ChunkTable::Add(const ChunkRecord& record) {
  try {
    ChunkEntry entry{std::string(record.digest), record.length};
    // A new key's vector is created first; if the push then fails, the empty
    // vector is harmless (Find gives an empty span either way).
    std::vector<ChunkEntry>& sameKey = byKey_[record.weakKey];
    sameKey.push_back(std::move(entry));
    ++entryCount_;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

bool ChunkTable::Reorganise() noexcept {
  bool ok = true;
  try {
    byKey_.rehash(std::max<std::size_t>(8, 5 * entryCount_));
  } catch (...) {
    // The table keeps its old buckets and stays correct, only slower.
    ok = false;
  }
  // The filter must know every key before the next scan; if it cannot get
  // its memory it lets every key through.
  auto keys = byKey_ | std::views::keys;
  if (!filter_.Rebuild(keys, byKey_.size())) ok = false;
  return ok;
}

std::span<const ChunkEntry> ChunkTable::Find(std::uint64_t key) const {
  const auto found = byKey_.find(key);
  if (found == byKey_.end()) return {};
  return found->second;
}

}  // namespace ZVK::Platform
