// The chunk table: the known chunks, filed under their weak keys, that a
// file scan looks every window up in.
//
// A multimap from weak key to entries of (digest text, length). Entries with
// equal keys are kept in the order in which they were added, and Find
// visits them in that order; identical records each get an entry of their
// own. There is no removal: a table only grows.
//
// Layout, chosen for a scan that looks up every byte position and for
// tables of millions of entries:
// - The entries lie in one array in the order of adding, with the digest
//   as its 32 bytes when the text is the 64 lowercase hexadecimal digits a
//   window's digest text always is; any other text (uppercase, short,
//   empty) is kept as given beside it and can never match a window.
// - A KeyFilter in front answers almost every miss from one word.
// - The weak index, open addressing over the entries, holds the first entry
//   of each distinct (key, length): whether a window of length k has
//   candidates costs one probe run, however many entries share its key.
// - The strong index holds the newest entry of each distinct
//   (key, length, digest), hashed by the digest: a window hashed once finds
//   its chunk without walking the entries of its key. Each entry links to
//   the entry added before it with the same key, length and digest, so the
//   scan that reports every entry (every_chunk_scan.h) walks only those.
//   As all of them name the same chunk, any one serves a match of the
//   rolling scan.
// - Bucket policy: the weak index keeps at least five slots per entry (at
//   least 8). Every array grows by doubling, so adding a record costs the
//   same in a table of any size, and one batch reserves its room at once.
//
// Entries are numbered from 0 in the order in which they were added (a
// record skipped for its null digest gets no number); the scan that reports
// every entry names them by these numbers.
//
// Thread rule: AddRecords may be called from any thread; it waits until the
// scans that hold a lease (gate()) have ended, and new leases wait for it.
// The lookups (MayContain, Prefetch, CandidatesOf, Contains, NewestSame,
// PreviousSame, filter) may run on any number of threads at
// once, each holding a lease for as long as it uses what they return;
// without a lease they must not overlap AddRecords. count() may be called
// at any time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "solstice/digest_text.h"
#include "solstice/key_filter.h"
#include "solstice/scan_gate.h"
#include "solstice/solstice_native.h"

namespace ZVK::Platform {

// One entry as Find gives it: copies, for inspection.
struct ChunkEntry {
  std::string digest;  // the text as it was added
  std::uint64_t length = 0;
};

class ChunkTable {
 public:
  ChunkTable();
  ChunkTable(const ChunkTable&) = delete;
  ChunkTable& operator=(const ChunkTable&) = delete;

  // Adds `count` records in array order (none when count <= 0 or `records`
  // is null); a record with a null digest pointer is skipped. Returns false
  // when memory ran out (or the table holds 2^32 - 2 entries): the records
  // before the one that failed are in the table, the rest are not, and the
  // table stays usable. Never throws. Waits for running scans (see above).
  // REQUIRES: each non-null digest points to a zero-terminated text; the
  // calling thread holds no lease of this table.
  bool AddRecords(const ChunkRecord* records, std::int32_t count) noexcept;

  // Held by a scan from its start to its end.
  using Lease = ScanGate::ReadLease;
  ScanGate& gate() const { return gate_; }

  // False when no entry has `key`; true when one may have it.
  bool MayContain(std::uint64_t key) const { return filter_.MayContain(key); }
  const KeyFilter& filter() const { return filter_; }

  // Asks the processor for the filter word and the weak index slot of
  // `key`, so that the cache misses of MayContain and CandidatesOf overlap
  // instead of following one another.
  void Prefetch(std::uint64_t key) const;
  // Only the weak index slot of `key`: for a key the filter let through.
  void PrefetchCandidates(std::uint64_t key) const;

  // The entries a window of `length` bytes whose weak key is `key` may be,
  // found before the window is hashed. Empty (false) when no entry has both.
  // Valid until the table changes.
  class Candidates {
   public:
    explicit operator bool() const { return first_ != 0; }

   private:
    friend class ChunkTable;
    explicit Candidates(std::uint32_t first) : first_(first) {}
    std::uint32_t first_;  // 0, or the first such entry's index plus one
  };
  Candidates CandidatesOf(std::uint64_t key, std::uint64_t length) const;

  // Whether some entry has `key`, `length` and the digest text of `digest`.
  bool Contains(std::uint64_t key, std::uint64_t length,
                const std::uint8_t (&digest)[kDigestSize]) const;
  // The same for the `candidates` of `key` and `length` (CandidatesOf): the
  // first candidate's digest is compared before the strong index is probed.
  // A window that matches is most often that very entry, which the lookup
  // of the candidates brought into the cache; the strong index is then not
  // touched at all.
  // REQUIRES: `candidates` came from CandidatesOf(key, length) on this
  // table, unchanged since.
  bool Contains(const Candidates& candidates, std::uint64_t key, std::uint64_t length,
                const std::uint8_t (&digest)[kDigestSize]) const;

  // The number of the newest entry with `key`, `length` and the digest
  // text of `digest`, plus one; 0 when none has all three. PreviousSame
  // gives the entry added before that one with all three (again plus one,
  // 0 after the oldest), so the walk visits them newest first.
  std::uint32_t NewestSame(std::uint64_t key, std::uint64_t length,
                           const std::uint8_t (&digest)[kDigestSize]) const;
  std::uint32_t PreviousSame(std::uint32_t entryPlusOne) const {
    return entries_[entryPlusOne - 1].previousSame;
  }

  // Copies of the entries with exactly `key`, in insertion order; empty
  // when none. Costs a walk over the entries added since the key's first.
  std::vector<ChunkEntry> Find(std::uint64_t key) const;

  // The number of entries, read without a lease: an AddRecords running
  // meanwhile may have added some of its records.
  std::size_t count() const { return count_.load(std::memory_order_acquire); }

  std::size_t size() const { return entries_.size(); }
  // Bytes held by the entries, their texts, the indexes and the filter.
  std::size_t memoryUse() const;

 private:
  // Reads the sizes of the indexes, so that the tests can check the bucket
  // policy (tests/solstice/chunk_table_peer.h).
  friend class ChunkTablePeer;

  static constexpr std::uint32_t kCanonical = 0xFFFFFFFF;
  struct Entry {
    std::uint64_t key;
    std::uint64_t length;
    std::uint8_t digest[kDigestSize];  // valid when text == kCanonical
    std::uint32_t text;                // else the index in texts_
    // The entry added before this one with the same key, length and
    // canonical digest, plus one; 0 when none (and for other texts). Fills
    // what would be padding: an entry stays 56 bytes.
    std::uint32_t previousSame;
  };

  bool Add(const ChunkRecord& record);
  bool GrowWeak(std::size_t entries);
  bool GrowStrong(std::size_t entries);
  bool GrowFilter(std::size_t entries);
  void InsertWeak(std::uint32_t index) noexcept;
  // Files entry `index` in the strong index; a new entry (`link`) is
  // linked behind the newest one with the same key, length and digest,
  // which it replaces there, while refiling after a rehash keeps the links.
  void InsertStrong(std::uint32_t index, bool link) noexcept;
  std::string TextOf(const Entry& entry) const;

  std::vector<Entry> entries_;
  std::vector<std::string> texts_;
  // 0 for an empty slot, else an index in entries_ plus one.
  std::vector<std::uint32_t> weakSlots_;
  std::vector<std::uint32_t> strongSlots_;
  std::size_t strongCount_ = 0;        // canonical entries filed in strongSlots_
  std::atomic<std::size_t> count_{0};  // entries_.size(), published after each add
  KeyFilter filter_;
  mutable ScanGate gate_;
};

}  // namespace ZVK::Platform
