// The C++ face of SolsticeNative, the chunk matcher.
//
//   #include "zvk/solstice.hpp"      (CMake: target_link_libraries(tool PRIVATE ZVK::SolsticeCpp))
//
//   zvk::solstice::ChunkTable::Process().Add(chunks);
//   zvk::solstice::Scanner scanner(2048);
//   for (const zvk::solstice::Match& m : scanner.Scan("game.pak")) { ... }
//
// Header-only, over the library's C exports alone (solstice/solstice_native.h):
// no C++ type, exception or allocation crosses the library's boundary, so a
// program built with another compiler or C++ standard library than the
// library's works the same. C++17 or later.
//
// A scan returns its matches as values: each digest text is copied into a
// std::string and the block the library allocated for it is freed before
// Scan returns or throws. A progress callable, called on the scanning
// thread after each block read, can stop the scan by returning false.
//
// Exceptions:
// - ChunkTable::Add: std::bad_alloc only.
// - Scan(path), Scan(handle): std::filesystem::filesystem_error (path) or
//   std::system_error (handle) when the file cannot be opened or its size
//   read or the chunk length is not below 2^32; std::bad_alloc; and what
//   the progress callable throws (the scan stops, the library returns and
//   frees its buffers, and then the exception goes on).
// - Scan(..., std::error_code&): the same without the first kind, which
//   goes into the error code instead.
// - IsSse42OrLater, Passthrough: nothing.
//
// Thread rule: as the library's: scans may run on several threads at once;
// an Add waits for the scans that run, and scans wait for a running Add.
// A Scanner may scan on several threads at once when its progress callable
// may be called so.
#ifndef ZVK_SOLSTICE_HPP
#define ZVK_SOLSTICE_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "solstice/solstice_native.h"
#include "zvk/solstice/native_file.hpp"

namespace zvk::solstice {

// One known chunk: its weak key and digest text (see solstice_native.h for
// both definitions) and its length in bytes.
struct Chunk {
  std::uint64_t weakKey = 0;
  std::string digest;
  std::uint64_t length = 0;
};

// One chunk found in a file.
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

// A table of known chunks. Today there is one, the library's process-wide
// table (Process); entries are only ever added to it, for as long as the
// library stays loaded: adding the same chunks twice gives each entry
// twice.
class ChunkTable {
 public:
  // The process-wide table, which every Scanner scans against.
  static ChunkTable& Process() noexcept {
    static ChunkTable table;
    return table;
  }

  ChunkTable(const ChunkTable&) = delete;
  ChunkTable& operator=(const ChunkTable&) = delete;

  // Adds the chunks, in order (entries with the same weak key are looked up
  // in the order they were added). The library copies every text. When
  // memory runs out inside the library, the adding stops there, as the
  // library does. A digest text ends at its first zero byte.
  void Add(const std::vector<Chunk>& chunks) const {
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
      InitializeWithChunks(static_cast<std::int32_t>(count), records.data());
    }
  }

 private:
  ChunkTable() = default;
};

// Called after each block a scan reads, on the scanning thread, with the
// file offset of the current window's first byte (in the aligned mode the
// offset of the block just read); false stops the scan.
using Progress = std::function<bool(std::uint64_t offset)>;

namespace detail {

// The scan in progress on this thread, for the library's progress callback,
// which carries no context of its own.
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

class Scanner {
 public:
  // Scans with windows of `chunkLength` bytes (the length of the table's
  // full-size chunks; below 2^32) in `mode`, calling `progress` (may be
  // empty) after each block, against the process-wide table.
  explicit Scanner(std::uint64_t chunkLength, ScanMode mode = ScanMode::Rolling,
                   Progress progress = Progress())
      : chunkLength_(chunkLength), mode_(mode), progress_(std::move(progress)) {}

  // The matches in `file`, in file order, without overlaps.
  std::vector<Match> Scan(const std::filesystem::path& file) const {
    std::error_code error;
    std::vector<Match> matches = Scan(file, error);
    if (error) throw std::filesystem::filesystem_error("cannot scan", file, error);
    return matches;
  }

  std::vector<Match> Scan(const std::filesystem::path& file, std::error_code& error) const {
    error.clear();
    const detail::OpenedFile opened{detail::OpenForReading(file, error)};
    if (error) return {};
    return ScanOpen(opened.handle, error);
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

  std::uint64_t chunkLength() const noexcept { return chunkLength_; }
  ScanMode mode() const noexcept { return mode_; }

 private:
  std::vector<Match> ScanOpen(detail::NativeHandle file, std::error_code& error) const {
    if (chunkLength_ > std::uint64_t{UINT32_MAX}) {
      error = std::make_error_code(std::errc::invalid_argument);
      return {};
    }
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
      count = ChunksInFile(file, chunkLength_, elements.data(),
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

  struct ScanInProgressScope {
    explicit ScanInProgressScope(detail::ScanInProgress* scan) noexcept
        : previous(std::exchange(detail::CurrentScan(), scan)) {}
    ~ScanInProgressScope() { detail::CurrentScan() = previous; }
    ScanInProgressScope(const ScanInProgressScope&) = delete;
    ScanInProgressScope& operator=(const ScanInProgressScope&) = delete;
    detail::ScanInProgress* previous;
  };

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
