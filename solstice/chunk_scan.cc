// The file chunk scan. Built with full optimisation (see CMakeLists.txt).
//
// The control flow follows the block structure of the reads exactly: a
// fill reads as many blocks as the window needs without reporting progress,
// and every other block read is reported. The speed comes from places that
// change no result: a window that rolls on is tested against the table's
// KeyFilter first, a batch of windows at a time (RollingWindow::RollUntil);
// a window that was already looked up and has not changed since is not
// looked up again; a window hashed once is found among any number of
// entries of its key by its digest; and a window that is one whole block
// takes the read buffer as its ring instead of copying it. A window that
// matches costs its hash and little more: its cache misses in the table
// overlap, its digest is compared with the first entry of its key and
// length (already in the cache) before any index, and its text is written
// straight into the caller's block.
#include "solstice/chunk_scan.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "solstice/rolling_window.h"

namespace ZVK::Platform {
namespace {

constexpr std::size_t kDigestBlockSize = 66;  // 64 digits, a zero byte, one spare

// Whether the window's bytes are one value repeated, and which: a window
// that rolls over a run of that value keeps exactly those bytes.
bool OneRepeatedByte(const RollingWindow::Pieces& pieces, std::uint8_t* value) {
  if (pieces.firstSize == 0) return false;
  const std::uint8_t v = pieces.first[0];
  // Most windows differ in their first two bytes: answered without a call.
  const std::uint8_t next = pieces.firstSize > 1    ? pieces.first[1]
                            : pieces.secondSize > 0 ? pieces.second[0]
                                                    : v;
  if (next != v) return false;
  const auto repeats = [v](const std::uint8_t* piece, std::size_t size) {
    return size == 0 || (piece[0] == v && std::memcmp(piece, piece + 1, size - 1) == 0);
  };
  if (!repeats(pieces.first, pieces.firstSize) || !repeats(pieces.second, pieces.secondSize)) {
    return false;
  }
  *value = v;
  return true;
}

class FileChunkScan {
 public:
  FileChunkScan(const ChunkTable& table, ScanEnvironment& environment, std::uint64_t chunkLength,
                ChunkMatch* matches, ProgressCallback progress, bool alignedOnly, ScanPath path)
      : path_(path),
        table_(table),
        environment_(environment),
        n_(chunkLength),
        matches_(matches),
        progress_(progress),
        aligned_(alignedOnly) {}

  std::int32_t Run();

 private:
  std::size_t unread() const { return unreadEnd_ - unreadBegin_; }
  bool ReadBlock();
  void Fill();
  // Looks the window up; `filterPassed`: the table's filter has already
  // let the window's key through, and is not asked again.
  bool LookUp(bool filterPassed = false);
  bool RollThroughBuffer();
  void WindowDigest(std::uint8_t (&digest)[kDigestSize]);
  void Record(const std::uint8_t (&digest)[kDigestSize]);
  bool GoOn() { return progress_ == nullptr || progress_(pos_) != 0; }

  const ScanPath path_;
  const ChunkTable& table_;
  ScanEnvironment& environment_;
  const std::uint64_t n_;
  ChunkMatch* const matches_;
  const ProgressCallback progress_;
  const bool aligned_;

  std::uint64_t size_ = 0;         // S, read once at the start
  std::uint64_t maxElements_ = 0;  // floor(S / n) + 1, at most INT32_MAX
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t unreadBegin_ = 0;
  std::size_t unreadEnd_ = 0;
  RollingWindow window_;
  std::uint64_t pos_ = 0;  // file offset of the window's first byte
  std::int32_t written_ = 0;
  bool boundReached_ = false;  // a match found with no room left ends the scan
  // The window was looked up (or proved absent by the filter), found
  // nothing, and has not changed since.
  bool windowSettled_ = false;
  // The digest of the last window hashed that was one byte value repeated:
  // a run of that value (zero padding, most often) gives the same window at
  // every offset and after every match, and it is hashed once.
  struct RepeatedByteDigest {
    bool known = false;
    std::uint8_t value = 0;
    std::size_t size = 0;
    std::uint8_t digest[kDigestSize];
  } repeated_;
};

std::int32_t FileChunkScan::Run() {
  if (!environment_.QuerySize(&size_)) return 0;
  // Blocks of n bytes are requested in one read, whose size is 32 bits.
  if (n_ > std::numeric_limits<std::uint32_t>::max()) return 0;
  const std::uint64_t bound = n_ == 0 ? 1 : size_ / n_ + 1;
  maxElements_ = std::min<std::uint64_t>(bound, std::numeric_limits<std::int32_t>::max());
  const std::size_t n = static_cast<std::size_t>(n_);
  buffer_.reset(new (std::nothrow) std::uint8_t[n == 0 ? 1 : n]);
  if (!buffer_ || !window_.Allocate(n, path_)) return 0;
  window_.SetKeyPrefetch(
      [](const void* table, std::uint64_t key) {
        static_cast<const ChunkTable*>(table)->PrefetchCandidates(key);
      },
      &table_);

  if (n == 0) {
    // Only the empty window exists; no file data is consumed.
    LookUp();
    return written_;
  }

  bool fillNeeded = true;
  for (;;) {
    if (fillNeeded) {
      Fill();
      fillNeeded = false;
    }
    bool matched = false;
    if (!windowSettled_) matched = LookUp();
    if (!matched && !aligned_ && !boundReached_) matched = RollThroughBuffer();
    if (boundReached_) return written_;
    if (aligned_ || matched) {
      pos_ += window_.size();
      window_.Reset();
      windowSettled_ = false;
      fillNeeded = true;
      if (unread() > 0) {
        if (pos_ >= size_) break;
        continue;
      }
    }
    if (!ReadBlock()) break;
    if (!GoOn()) return written_;
    if (pos_ >= size_) break;
  }

  // End of the file: the rolling mode shrinks the last window, which finds a
  // short last chunk behind data that matched nothing.
  if (!aligned_ && n_ < size_ && pos_ < size_) {
    while (window_.size() > 0) {
      window_.Shrink();
      ++pos_;
      windowSettled_ = false;
      if (LookUp() || boundReached_) break;
    }
  }
  return written_;
}

bool FileChunkScan::ReadBlock() {
  window_.ReturnBorrowed(&buffer_);
  std::uint32_t got = 0;
  unreadBegin_ = unreadEnd_ = 0;
  if (!environment_.Read(buffer_.get(), static_cast<std::uint32_t>(n_), &got) || got == 0) {
    return false;
  }
  unreadEnd_ = std::min<std::size_t>(got, static_cast<std::size_t>(n_));
  return true;
}

void FileChunkScan::Fill() {
  while (window_.size() < n_) {
    if (unread() == 0) {
      if (!ReadBlock()) break;
      continue;
    }
    const std::size_t take = std::min(unread(), static_cast<std::size_t>(n_) - window_.size());
    if (take == n_) {
      // A whole block into an empty window: the buffer becomes the ring.
      window_.AdoptFull(&buffer_);
    } else {
      window_.Append(buffer_.get() + unreadBegin_, take);
    }
    unreadBegin_ += take;
  }
  windowSettled_ = false;
}

bool FileChunkScan::RollThroughBuffer() {
  while (unread() > 0) {
    bool filterPassed = false;
    if (!window_.full()) {
      // Only after a fill that a failed read cut short: the window grows.
      window_.Append(buffer_.get() + unreadBegin_, 1);
      ++unreadBegin_;
    } else {
      bool stopped = false;
      const std::size_t rolled =
          window_.RollUntil(buffer_.get() + unreadBegin_, unread(), table_.filter(), &stopped);
      unreadBegin_ += rolled;
      pos_ += rolled;
      // Not stopped: the filter proved every window rolled over absent.
      if (!stopped) break;
      // Stopped: the filter may hold the window's key.
      filterPassed = true;
    }
    windowSettled_ = false;
    if (LookUp(filterPassed)) return true;
    if (boundReached_) return false;
  }
  windowSettled_ = true;
  return false;
}

bool FileChunkScan::LookUp(bool filterPassed) {
  const std::uint64_t key = window_.weakKey();
  windowSettled_ = true;
  if (!filterPassed) {
    // The weak index slot is asked for with the filter word: where the
    // filter lets the key through, its miss is then under way already.
    table_.Prefetch(key);
    if (!table_.MayContain(key)) return false;
  }
  // Only entries of the window's length are candidates; the window is
  // hashed once for all of them.
  const std::size_t k = window_.size();
  const ChunkTable::Candidates candidates = table_.CandidatesOf(key, k);
  if (!candidates) return false;
  std::uint8_t digest[kDigestSize];
  WindowDigest(digest);
  if (!table_.Contains(candidates, key, k, digest)) return false;
  Record(digest);
  if (boundReached_) return false;
  windowSettled_ = false;
  return true;
}

void FileChunkScan::WindowDigest(std::uint8_t (&digest)[kDigestSize]) {
  if (window_.size() == n_ && n_ == kZeroChunkLength && !window_.anyNonZero()) {
    std::memcpy(digest, kZeroChunkDigestBytes, kDigestSize);
    return;
  }
  const RollingWindow::Pieces pieces = window_.pieces();
  std::uint8_t value = 0;
  const bool repeated = OneRepeatedByte(pieces, &value);
  if (repeated && repeated_.known && repeated_.value == value && repeated_.size == window_.size()) {
    std::memcpy(digest, repeated_.digest, kDigestSize);
    return;
  }
  environment_.Hash(pieces.first, pieces.firstSize, pieces.second, pieces.secondSize, digest);
  if (repeated) {
    repeated_.known = true;
    repeated_.value = value;
    repeated_.size = window_.size();
    std::memcpy(repeated_.digest, digest, kDigestSize);
  }
}

void FileChunkScan::Record(const std::uint8_t (&digest)[kDigestSize]) {
  if (static_cast<std::uint64_t>(written_) >= maxElements_) {
    // Only a file that grew during the scan gets here: the caller was told
    // to provide maxElements_ elements, and nothing past them is written.
    boundReached_ = true;
    return;
  }
  ChunkMatch& element = matches_[written_];
  if (element.digest != nullptr) {
    environment_.FreeText(element.digest);
    element.digest = nullptr;
  }
  if (void* block = environment_.AllocateText(kDigestBlockSize)) {
    // Written in place: the text is made only for a block that exists.
    WriteDigestText(digest, static_cast<char*>(block));
    element.digest = static_cast<char*>(block);
  }
  element.offset = pos_;
  ++written_;
}

}  // namespace

std::int32_t ScanFileForChunks(const ChunkTable& table, ScanEnvironment& environment,
                               std::uint64_t chunkLength, ChunkMatch* matches,
                               ProgressCallback progress, bool alignedOnly, ScanPath path) {
  const ChunkTable::Lease lease(table.gate());
  FileChunkScan scan(table, environment, chunkLength, matches, progress, alignedOnly, path);
  return scan.Run();
}

}  // namespace ZVK::Platform
