// Tables of known chunks: the library's process-wide table and tables of
// the caller's own, each owned by a move-only ChunkTable.
//
// Part of zvk/solstice.hpp (include that).
#ifndef ZVK_SOLSTICE_CHUNK_TABLE_HPP
#define ZVK_SOLSTICE_CHUNK_TABLE_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "solstice/solstice_native.h"

namespace zvk::solstice {

// One known chunk: its weak key and digest text (see solstice_native.h for
// both definitions) and its length in bytes.
struct Chunk {
  std::uint64_t weakKey = 0;
  std::string digest;
  std::uint64_t length = 0;
};

namespace detail {

// One table of the library: a null handle is the process-wide table.
struct Table {
  SolsticeChunkTable* handle;
};

// Frees a table of the caller's own when the last share of it goes: its
// ChunkTable and every Scanner made from it hold one, so that no scan
// (which runs on a Scanner) is ever left without its table.
struct FreeTable {
  void operator()(Table* table) const noexcept {
    // The library refuses to free a table while a scan or an add holds it.
    // None does here: every scan of the layer runs on a Scanner, which
    // holds a share, an add runs on a ChunkTable, which holds one too, and
    // the handle is never handed out. So the free always happens.
    if (table->handle != nullptr) FreeChunkTable(table->handle);
    delete table;
  }
};

}  // namespace detail

class Scanner;

// A table of known chunks: either the library's process-wide table
// (Process) or a table of the caller's own, which a ChunkTable makes, owns
// and frees. Entries are only ever added: adding the same chunks twice
// gives each entry twice. They are numbered 0, 1, 2, ... in the order of
// adding, in each table from 0; the every-chunk scan (Scanner::FindEvery)
// names them by these numbers.
//
// Move-only. A moved-from table is empty (valid() is false): it can be
// destroyed or assigned to; it holds no entries (Count() is 0), Add on it
// adds nothing, and a Scanner made from it fails every scan with
// std::errc::invalid_argument. An empty table never stands for the
// process-wide one. Moving the ChunkTable that Process() returns leaves
// both naming the process-wide table.
//
// Destruction. Destroying (or assigning over) a table of its own while a
// scan of it runs, on another thread or from the scan's own progress
// callable, is safe and does not wait: the scan goes on to its end with the
// table as it was, and the library's table is freed when the last holder
// lets go: the ChunkTable or a Scanner made from it. So a Scanner may
// outlive the ChunkTable it was made from, and keeps that table's memory
// until it goes. Nothing leaks, and no scan loses its table.
//
// Thread rule: Add and Count may be called from any thread, also while
// scans run; the library makes an Add wait for the table's running scans
// and scans wait for a running Add (tables do not wait for each other).
// REQUIRES: no other call on the same ChunkTable object runs while it is
// moved, assigned to or destroyed (as for any object); Add is not called
// from a progress callable of a scan of the same table (it would wait for
// that scan forever).
class ChunkTable {
 public:
  // A new, empty table of its own. Throws std::bad_alloc when the library
  // cannot make one.
  ChunkTable() : table_(new detail::Table{nullptr}, detail::FreeTable()) {
    table_->handle = CreateChunkTable();
    if (table_->handle == nullptr) throw std::bad_alloc();
  }

  // The process-wide table, which lives as long as the library stays
  // loaded; Scanners made without a table scan it.
  static ChunkTable& Process() noexcept {
    static ChunkTable table{ProcessTable()};
    return table;
  }

  ChunkTable(ChunkTable&& other) noexcept : table_(other.Release()) {}
  ChunkTable& operator=(ChunkTable&& other) noexcept {
    if (this != &other) table_ = other.Release();
    return *this;
  }
  ChunkTable(const ChunkTable&) = delete;
  ChunkTable& operator=(const ChunkTable&) = delete;
  ~ChunkTable() = default;

  // False for a moved-from table.
  bool valid() const noexcept { return table_ != nullptr; }

  // The number of entries; while an Add runs it may count some of its
  // chunks already. Never waits.
  std::uint64_t Count() const noexcept {
    return table_ != nullptr ? CountChunksInTable(table_->handle) : 0;
  }

  // Adds the chunks, in order (entries with the same weak key are looked up
  // in the order they were added; each chunk gets the next entry number).
  // The library copies every text: `chunks` may go as soon as Add returns.
  // A digest text ends at its first zero byte. Throws std::bad_alloc, for
  // the layer's own copy of the records or when memory runs out inside the
  // library; then the chunks before the one that failed are in the table,
  // the rest are not. Const like Count: the library keeps an Add safe
  // beside scans and other Adds.
  void Add(const std::vector<Chunk>& chunks) const {
    if (table_ == nullptr) return;
    constexpr std::size_t kMostPerCall = static_cast<std::size_t>(INT32_MAX);
    for (std::size_t first = 0; first < chunks.size(); first += kMostPerCall) {
      const std::size_t count = std::min(chunks.size() - first, kMostPerCall);
      std::vector<ChunkRecord> records(count);
      for (std::size_t i = 0; i < count; ++i) {
        const Chunk& chunk = chunks[first + i];
        records[i].weakKey = chunk.weakKey;
        records[i].digest = chunk.digest.c_str();
        records[i].length = chunk.length;
      }
      if (AddChunksToTable(table_->handle, static_cast<std::int32_t>(count), records.data()) == 0) {
        throw std::bad_alloc();
      }
    }
  }

 private:
  friend class Scanner;

  explicit ChunkTable(std::shared_ptr<detail::Table> table) noexcept : table_(std::move(table)) {}

  // A share of the process-wide table that owns nothing: the aliasing
  // constructor over an empty owner, so that making it allocates nothing
  // and copies count no references. The Table itself has no destructor to
  // run, so that it outlasts every static object that may hold a share.
  static std::shared_ptr<detail::Table> ProcessTable() noexcept {
    static detail::Table process{nullptr};
    return std::shared_ptr<detail::Table>(std::shared_ptr<detail::Table>(), &process);
  }

  bool IsProcess() const noexcept { return table_ != nullptr && table_->handle == nullptr; }

  // What a move hands over: the table of its own (this one is left empty),
  // or another share of the process-wide table (this one keeps naming it).
  std::shared_ptr<detail::Table> Release() noexcept {
    return IsProcess() ? table_ : std::move(table_);
  }

  std::shared_ptr<detail::Table> table_;
};

}  // namespace zvk::solstice

#endif  // ZVK_SOLSTICE_CHUNK_TABLE_HPP
