// The chunk table: the known chunks, filed under their weak keys, that a
// file scan looks every window up in.
//
// A multimap from weak key to ChunkEntry. Entries with equal keys are kept in
// the order in which they were added, and a lookup visits them in that
// order; identical records each get an entry of their own. Each key maps to
// the vector of its entries, which makes that order explicit instead of
// leaving it to the hash container. The hash of a key is the key itself at
// the width of the size type; while entries are added the load factor stays
// at most 1, and after each batch the table is rehashed to at least five
// buckets per entry (at least 8), so a lookup costs one bucket index and a
// short walk. A KeyFilter in front answers most misses without touching the
// hash table.
//
// There is no removal: a table only grows.
//
// Thread rule: const methods may run on any number of threads at once, but
// not while AddRecords runs; AddRecords must run alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "solstice/key_filter.h"
#include "solstice/solstice_native.h"

namespace ZVK::Platform {

struct ChunkEntry {
  std::string digest;  // the table's own copy of the digest text
  std::uint64_t length = 0;
};

class ChunkTable {
 public:
  ChunkTable();
  ChunkTable(const ChunkTable&) = delete;
  ChunkTable& operator=(const ChunkTable&) = delete;

  // Adds `count` records in array order (none when count <= 0); a record
  // with a null digest pointer is skipped. Then rehashes to five buckets per
  // entry and rebuilds the filter. Returns false when memory ran out: the
  // records before the one that failed are in the table, the rest are not,
  // and the table stays usable. Never throws.
  // REQUIRES: each non-null digest points to a zero-terminated text.
  bool AddRecords(const ChunkRecord* records, std::int32_t count) noexcept;

  // False when no entry has `key`; true when one may have it.
  bool MayContain(std::uint64_t key) const { return filter_.MayContain(key); }
  const KeyFilter& filter() const { return filter_; }

  // The entries with exactly `key`, in insertion order; empty when none.
  // Valid until the next AddRecords.
  std::span<const ChunkEntry> Find(std::uint64_t key) const;

  std::size_t size() const { return entryCount_; }
  std::size_t bucket_count() const { return byKey_.bucket_count(); }
  float max_load_factor() const { return byKey_.max_load_factor(); }

 private:
  struct IdentityHash {
    std::size_t operator()(std::uint64_t key) const { return static_cast<std::size_t>(key); }
  };

  bool Add(const ChunkRecord& record);
  bool Reorganise() noexcept;

  std::unordered_map<std::uint64_t, std::vector<ChunkEntry>, IdentityHash> byKey_;
  std::size_t entryCount_ = 0;
  KeyFilter filter_;
};

}  // namespace ZVK::Platform
