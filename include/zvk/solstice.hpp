// The C++ face of SolsticeNative, the chunk matcher.
//
//   #include "zvk/solstice.hpp"      (CMake: target_link_libraries(tool PRIVATE ZVK::SolsticeCpp))
//
//   zvk::solstice::ChunkTable table;                 // a table of its own
//   table.Add(chunks);
//   zvk::solstice::Scanner scanner(table, 2048);
//   for (const zvk::solstice::Match& m : scanner.Scan("game.pak")) { ... }
//   for (const zvk::solstice::Hit& h : scanner.FindEvery("game.pak")) { ... }
//
//   zvk::solstice::ChunkTable::Process().Add(chunks);  // the process-wide table
//   zvk::solstice::Scanner(2048).Scan("game.pak");
//
// Header-only, over the library's C exports alone (solstice/solstice_native.h):
// no C++ type, exception or allocation crosses the library's boundary, so a
// program built with another compiler or C++ standard library than the
// library's works the same. C++17 or later.
//
// Tables (zvk/solstice/chunk_table.hpp): ChunkTable::Process() is the
// library's process-wide table; a ChunkTable made with its constructor is a
// table of its own, freed when it and the Scanners made from it are gone
// (also when that happens while one of them scans: see ChunkTable).
//
// Two scans: Scan, the rolling or aligned scan, gives the chunks of a file
// without overlaps, each as a Match (its digest text and offset); FindEvery,
// the every-chunk scan, gives every place where any entry of the table
// occurs, overlapping or not, each as a Hit (its offset and entry number).
// Both return their results as values in a std::vector; a scan's digest
// texts are copied into std::strings and the blocks that the library
// allocated for them are freed before Scan returns or throws. A progress
// callable, called on the scanning thread after each block read, can stop
// either scan by returning false; what was found until then is returned.
//
// Exceptions:
// - ChunkTable(), ChunkTable::Add: std::bad_alloc only.
// - ChunkTable::Count, valid, moves and destruction, Scanner's accessors:
//   nothing.
// - Scan and FindEvery by path or handle: std::filesystem::filesystem_error
//   (path) or std::system_error (handle) when the file cannot be opened,
//   its size (Scan) or position read or set, the chunk length is not below
//   2^32, or the Scanner's table is empty (moved from); std::bad_alloc
//   (FindEvery also when the library cannot allocate its buffers); and what
//   the progress callable throws (the scan stops, the library returns and
//   frees its buffers, and then the exception goes on).
// - Their std::error_code forms: the same without the first kind, which
//   goes into the error code instead.
// - IsSse42OrLater, Passthrough: nothing.
//
// Thread rule: as the library's: scans may run on several threads at once;
// an Add waits for the scans of its table that run, and scans wait for a
// running Add of their table; tables do not wait for each other. A Scanner
// may scan on several threads at once when its progress callable may be
// called so.
#ifndef ZVK_SOLSTICE_HPP
#define ZVK_SOLSTICE_HPP

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "solstice/solstice_native.h"
#include "zvk/solstice/chunk_table.hpp"
#include "zvk/solstice/native_file.hpp"

namespace zvk::solstice {

// One chunk found in a file by Scan.
struct Match {
  // 64 lowercase hexadecimal digits; empty in the rare case that the
  // library could not allocate the text.
  std::string digest;
  std::uint64_t offset = 0;  // of the chunk's first byte in the file

  friend bool operator==(const Match& a, const Match& b) {
    return a.offset == b.offset && a.digest == b.digest;
  }
  friend bool operator!=(const Match& a, const Match& b) { return !(a == b); }
};

// One place where an entry of the table occurs, found by FindEvery.
struct Hit {
  std::uint64_t offset = 0;  // of the window's first byte in the file
  std::uint64_t entry = 0;   // the entry's number in its table (see ChunkTable)

  friend bool operator==(const Hit& a, const Hit& b) {
    return a.offset == b.offset && a.entry == b.entry;
  }
  friend bool operator!=(const Hit& a, const Hit& b) { return !(a == b); }
};

enum class ScanMode {
  Rolling,  // chunks at any offset; after a match the scan goes on behind it
  Aligned   // only the windows at offsets 0, n, 2n, ...
};

// A file that the caller opened and keeps: on Windows a HANDLE open for
// synchronous reading, on Linux a file descriptor (FromDescriptor).
class FileHandle {
 public:
  explicit FileHandle(void* native) noexcept : native_(native) {}
  static FileHandle FromDescriptor(int fd) noexcept {
    return FileHandle(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
  }
  void* native() const noexcept { return native_; }

 private:
  void* native_;
};

// Called after each block a scan reads, on the scanning thread, with the
// file offset of the current window's first byte; false stops the scan.
// Scan reads blocks of n bytes (in the aligned mode the offset is that of
// the block just read); FindEvery reads blocks of 1 MiB (n bytes when n is
// larger), calls it once the first window is whole, and has found every
// hit below the offset before the call.
using Progress = std::function<bool(std::uint64_t offset)>;

namespace detail {

// The rolling or aligned scan in progress on this thread, for the library's
// progress callback, which carries no context of its own.
struct ScanInProgress {
  const Progress* progress;
  std::exception_ptr failure;
};

inline ScanInProgress*& CurrentScan() noexcept {
  static thread_local ScanInProgress* current = nullptr;
  return current;
}

inline std::uint8_t SOLSTICE_CALL ReportProgress(std::uint64_t offset) noexcept {
  ScanInProgress* scan = CurrentScan();
  if (scan == nullptr) return 1;
  try {
    return (*scan->progress)(offset) ? 1 : 0;
  } catch (...) {
    scan->failure = std::current_exception();
    return 0;
  }
}

// The every-chunk scan in progress: the context of its callbacks.
struct EveryScanInProgress {
  const Progress* progress;
  std::vector<Hit>* hits;
  std::exception_ptr failure;
};

inline std::uint8_t SOLSTICE_CALL CollectHits(void* context, const ChunkHit* hits,
                                              std::uint32_t count) noexcept {
  auto* scan = static_cast<EveryScanInProgress*>(context);
  try {
    for (std::uint32_t i = 0; i < count; ++i) {
      scan->hits->push_back(Hit{hits[i].offset, hits[i].entry});
    }
    return 1;
  } catch (...) {
    scan->failure = std::current_exception();
    return 0;
  }
}

inline std::uint8_t SOLSTICE_CALL ReportEveryProgress(void* context,
                                                      std::uint64_t offset) noexcept {
  auto* scan = static_cast<EveryScanInProgress*>(context);
  try {
    return (*scan->progress)(offset) ? 1 : 0;
  } catch (...) {
    scan->failure = std::current_exception();
    return 0;
  }
}

// Frees every digest block of the elements when it goes.
struct DigestBlocks {
  std::vector<ChunkMatch>& elements;
  ~DigestBlocks() {
    for (ChunkMatch& element : elements) {
      if (element.digest != nullptr) FreeDigest(element.digest);
      element.digest = nullptr;
    }
  }
};

// Closes a file that the layer opened.
struct OpenedFile {
  NativeHandle handle;
  ~OpenedFile() { Close(handle); }
};

}  // namespace detail

// What to scan against and how: a table, a window length, a mode and a
// progress callable. A Scanner holds a share of its table (see
// ChunkTable), so the table stays while the Scanner does, even when its
// ChunkTable goes first. A plain value otherwise: copy it freely.
// REQUIRES: a Scanner is not moved, assigned to or destroyed while one of
// its scans runs (from its progress callable neither).
class Scanner {
 public:
  // Scans with windows of `chunkLength` bytes (the length of the table's
  // full-size chunks; below 2^32) in `mode`, calling `progress` (may be
  // empty) after each block, against the process-wide table.
  explicit Scanner(std::uint64_t chunkLength, ScanMode mode = ScanMode::Rolling,
                   Progress progress = Progress())
      : table_(ChunkTable::ProcessTable()),
        chunkLength_(chunkLength),
        mode_(mode),
        progress_(std::move(progress)) {}

  // The same against `table` (the process-wide one too, by Process()).
  Scanner(const ChunkTable& table, std::uint64_t chunkLength, ScanMode mode = ScanMode::Rolling,
          Progress progress = Progress())
      : table_(table.table_),
        chunkLength_(chunkLength),
        mode_(mode),
        progress_(std::move(progress)) {}

  // The matches in `file`, in file order, without overlaps.
  std::vector<Match> Scan(const std::filesystem::path& file) const {
    std::error_code error;
    std::vector<Match> matches = Scan(file, error);
    if (error) throw std::filesystem::filesystem_error("cannot scan", file, error);
    return matches;
  }

  std::vector<Match> Scan(const std::filesystem::path& file, std::error_code& error) const {
    return OnPath(file, error, &Scanner::ScanOpen);
  }

  // The same for a file that the caller opened (the scan rewinds it to its
  // start first and leaves its position wherever the scan stopped).
  std::vector<Match> Scan(FileHandle file) const {
    std::error_code error;
    std::vector<Match> matches = Scan(file, error);
    if (error) throw std::system_error(error, "cannot scan the file");
    return matches;
  }

  std::vector<Match> Scan(FileHandle file, std::error_code& error) const {
    error.clear();
    return ScanOpen(file.native(), error);
  }

  // Every place in `file` where an entry of the table occurs, each window
  // of chunkLength() bytes from every offset (at the end of the file the
  // shorter rest) compared with every entry: overlapping hits and hits of
  // entries added twice all come. In file order, with increasing offsets;
  // hits at one offset in increasing entry number. The mode does not
  // apply; a chunk length of 0 finds nothing, as does an entry of length 0
  // or longer than the chunk length.
  std::vector<Hit> FindEvery(const std::filesystem::path& file) const {
    std::error_code error;
    std::vector<Hit> hits = FindEvery(file, error);
    if (error) throw std::filesystem::filesystem_error("cannot scan", file, error);
    return hits;
  }

  std::vector<Hit> FindEvery(const std::filesystem::path& file, std::error_code& error) const {
    return OnPath(file, error, &Scanner::FindEveryOpen);
  }

  // The same for a file that the caller opened (the scan rewinds it to its
  // start first and leaves its position wherever the scan stopped).
  std::vector<Hit> FindEvery(FileHandle file) const {
    std::error_code error;
    std::vector<Hit> hits = FindEvery(file, error);
    if (error) throw std::system_error(error, "cannot scan the file");
    return hits;
  }

  std::vector<Hit> FindEvery(FileHandle file, std::error_code& error) const {
    error.clear();
    return FindEveryOpen(file.native(), error);
  }

  std::uint64_t chunkLength() const noexcept { return chunkLength_; }
  ScanMode mode() const noexcept { return mode_; }

 private:
  // The table is there and the chunk length below 2^32; else `error`.
  bool CanScan(std::error_code& error) const noexcept {
    if (table_ == nullptr || chunkLength_ > std::uint64_t{UINT32_MAX}) {
      error = std::make_error_code(std::errc::invalid_argument);
      return false;
    }
    return true;
  }

  template <typename Result>
  std::vector<Result> OnPath(const std::filesystem::path& file, std::error_code& error,
                             std::vector<Result> (Scanner::*scan)(detail::NativeHandle,
                                                                  std::error_code&) const) const {
    error.clear();
    if (!CanScan(error)) return {};
    const detail::OpenedFile opened{detail::OpenForReading(file, error)};
    if (error) return {};
    return (this->*scan)(opened.handle, error);
  }

  std::vector<Match> ScanOpen(detail::NativeHandle file, std::error_code& error) const {
    if (!CanScan(error)) return {};
    std::uint64_t size = 0;
    if (!detail::SizeOf(file, size, error) || !detail::Rewind(file, error)) return {};
    // The library writes at most floor(S / n) + 1 elements (one when n is 0).
    const std::uint64_t room = chunkLength_ == 0 ? 1 : size / chunkLength_ + 1;
    if (room > std::vector<ChunkMatch>().max_size()) {
      error = std::make_error_code(std::errc::file_too_large);
      return {};
    }
    std::vector<ChunkMatch> elements(static_cast<std::size_t>(room));  // null digests
    const detail::DigestBlocks blocks{elements};
    detail::ScanInProgress scan{&progress_, nullptr};
    std::int32_t count = 0;
    {
      // Saved and put back, so that a scan from inside a progress callable
      // (another Scanner's) reports to its own.
      ScanInProgressScope scope(progress_ ? &scan : nullptr);
      count = ChunksInFileWithTable(table_->handle, file, chunkLength_, elements.data(),
                                    progress_ ? &detail::ReportProgress : nullptr,
                                    mode_ == ScanMode::Aligned ? 1 : 0);
    }
    if (scan.failure) std::rethrow_exception(scan.failure);
    std::vector<Match> matches;
    matches.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (std::int32_t i = 0; i < count && static_cast<std::size_t>(i) < elements.size(); ++i) {
      const ChunkMatch& element = elements[static_cast<std::size_t>(i)];
      matches.push_back(Match{element.digest != nullptr ? element.digest : "", element.offset});
    }
    return matches;
  }

  std::vector<Hit> FindEveryOpen(detail::NativeHandle file, std::error_code& error) const {
    if (!CanScan(error) || !detail::Rewind(file, error)) return {};
    std::vector<Hit> hits;
    detail::EveryScanInProgress scan{&progress_, &hits, nullptr};
    const std::int64_t count =
        EveryChunkInFile(table_->handle, file, chunkLength_, &detail::CollectHits,
                         progress_ ? &detail::ReportEveryProgress : nullptr, &scan);
    if (scan.failure) std::rethrow_exception(scan.failure);
    // -1 with the chunk length checked: the scan's buffers could not be had.
    if (count < 0) throw std::bad_alloc();
    return hits;
  }

  struct ScanInProgressScope {
    explicit ScanInProgressScope(detail::ScanInProgress* scan) noexcept
        : previous(std::exchange(detail::CurrentScan(), scan)) {}
    ~ScanInProgressScope() { detail::CurrentScan() = previous; }
    ScanInProgressScope(const ScanInProgressScope&) = delete;
    ScanInProgressScope& operator=(const ScanInProgressScope&) = delete;
    detail::ScanInProgress* previous;
  };

  std::shared_ptr<detail::Table> table_;  // null: an empty (moved-from) ChunkTable's
  std::uint64_t chunkLength_;
  ScanMode mode_;
  Progress progress_;
};

// Whether the processor reports SSE4.2.
inline bool IsSse42OrLater() noexcept { return IsSSE42OrLater(); }

// `value` back from the library unchanged: a check that it is the one the
// program was built for.
inline std::uintptr_t Passthrough(std::uintptr_t value) noexcept { return TestPassthrough(value); }

}  // namespace zvk::solstice

#endif  // ZVK_SOLSTICE_HPP
