// The every-chunk scan. Built with full optimisation (see CMakeLists.txt).
//
// The miss path is the rolling scan's: RollingWindow::RollUntil rolls the
// window over the read block a batch of filter probes at a time and stops
// only at a window whose key the filter may hold. The differences are that a
// match does not move the window (the next window is one byte further on,
// as after a miss), that all entries of the window's kind are reported, and
// that the reads are large: the window borrows the entering bytes from the
// read block and copies what it still holds of them when the block is read
// again.
#include "solstice/every_chunk_scan.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "solstice/rolling_window.h"

namespace ZVK::Platform {
namespace {

constexpr std::size_t kHitBatch = 1024;

// Whether every byte of `pieces` is `value`, looking only at the newest
// `count` bytes.
bool NewestBytesAre(const RollingWindow::Pieces& pieces, std::size_t count, std::uint8_t value) {
  const auto all = [value](const std::uint8_t* bytes, std::size_t size) {
    return std::all_of(bytes, bytes + size, [value](std::uint8_t b) { return b == value; });
  };
  const std::size_t fromSecond = std::min(count, pieces.secondSize);
  const std::size_t fromFirst = std::min(count - fromSecond, pieces.firstSize);
  return all(pieces.second + pieces.secondSize - fromSecond, fromSecond) &&
         all(pieces.first + pieces.firstSize - fromFirst, fromFirst);
}

class EveryChunkScan {
 public:
  EveryChunkScan(const ChunkTable& table, ScanEnvironment& environment, std::uint64_t n,
                 ChunkHitSink& sink, ScanPath path)
      : path_(path), table_(table), environment_(environment), n_(n), sink_(sink) {}

  std::int64_t Run();

 private:
  std::size_t unread() const { return unreadEnd_ - unreadBegin_; }
  bool ReadBlock();
  // Looks the window at pos_ up and reports every entry it is; false when
  // the sink stopped the scan.
  bool LookUp(bool filterPassed);
  void WindowDigest(std::uint8_t (&digest)[kDigestSize]);
  bool Flush();

  const ScanPath path_;
  const ChunkTable& table_;
  ScanEnvironment& environment_;
  const std::uint64_t n_;
  ChunkHitSink& sink_;

  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint32_t bufferSize_ = 0;
  std::size_t unreadBegin_ = 0;
  std::size_t unreadEnd_ = 0;
  RollingWindow window_;
  std::uint64_t pos_ = 0;  // offset of the window's first byte
  std::int64_t delivered_ = 0;
  std::vector<ChunkHit> hits_;
  std::vector<std::uint32_t> chain_;  // one window's entries, newest first

  // A run of one byte value gives the same window at every offset: its
  // digest is computed once per value and length, and whether the next
  // window is still that run takes a look at its newest bytes only.
  struct Repeated {
    bool lastWindowWas = false;  // the window last hashed or recognised
    std::uint64_t lastPos = 0;
    std::uint8_t value = 0;
    std::size_t size = 0;
    bool digestKnown = false;
    std::uint8_t digest[kDigestSize];
  } repeated_;
};

std::int64_t EveryChunkScan::Run() {
  if (n_ > std::numeric_limits<std::uint32_t>::max()) return -1;
  if (n_ == 0) return 0;
  const std::size_t n = static_cast<std::size_t>(n_);
  bufferSize_ = std::max<std::uint32_t>(static_cast<std::uint32_t>(n), kEveryChunkReadSize);
  buffer_.reset(new (std::nothrow) std::uint8_t[bufferSize_]);
  if (!buffer_ || !window_.Allocate(n, path_)) return -1;
  try {
    hits_.reserve(kHitBatch);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  window_.SetKeyPrefetch(
      [](const void* table, std::uint64_t key) {
        static_cast<const ChunkTable*>(table)->PrefetchCandidates(key);
      },
      &table_);

  // The first window: up to n bytes, fewer only at the end of the file.
  bool more = true;
  while (!window_.full()) {
    if (unread() == 0) {
      if (!ReadBlock()) {
        more = false;
        break;
      }
      continue;
    }
    const std::size_t take = std::min(unread(), n - window_.size());
    window_.Append(buffer_.get() + unreadBegin_, take);
    unreadBegin_ += take;
  }
  if (window_.size() == 0) return delivered_;
  if (!LookUp(false)) return delivered_;

  while (more && window_.full()) {
    while (unread() > 0) {
      bool stopped = false;
      const std::size_t rolled =
          window_.RollUntil(buffer_.get() + unreadBegin_, unread(), table_.filter(), &stopped);
      unreadBegin_ += rolled;
      pos_ += rolled;
      if (stopped && !LookUp(true)) return delivered_;
    }
    window_.StopBorrowing();
    if (!Flush()) return delivered_;
    if (!ReadBlock()) break;
    if (!sink_.Progress(pos_)) return delivered_;
  }

  // The end of the file: the window shrinks to its last byte.
  while (window_.size() > 1) {
    window_.Shrink();
    ++pos_;
    if (!LookUp(false)) return delivered_;
  }
  Flush();
  return delivered_;
}

bool EveryChunkScan::ReadBlock() {
  std::uint32_t got = 0;
  unreadBegin_ = unreadEnd_ = 0;
  if (!environment_.Read(buffer_.get(), bufferSize_, &got) || got == 0) return false;
  unreadEnd_ = std::min<std::size_t>(got, bufferSize_);
  return true;
}

bool EveryChunkScan::LookUp(bool filterPassed) {
  const std::uint64_t key = window_.weakKey();
  if (!filterPassed) {
    table_.Prefetch(key);
    if (!table_.MayContain(key)) return true;
  }
  const std::size_t k = window_.size();
  if (!table_.CandidatesOf(key, k)) return true;
  std::uint8_t digest[kDigestSize];
  WindowDigest(digest);
  std::uint32_t entry = table_.NewestSame(key, k, digest);
  if (entry == 0) return true;
  // Newest first in the table, oldest first in the report.
  chain_.clear();
  for (; entry != 0; entry = table_.PreviousSame(entry)) chain_.push_back(entry - 1);
  for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
    hits_.push_back(ChunkHit{pos_, *it});
    if (hits_.size() == kHitBatch && !Flush()) return false;
  }
  return true;
}

void EveryChunkScan::WindowDigest(std::uint8_t (&digest)[kDigestSize]) {
  const RollingWindow::Pieces pieces = window_.pieces();
  const std::size_t k = window_.size();
  Repeated& r = repeated_;
  bool repeated = false;
  if (r.lastWindowWas && r.size == k && pos_ > r.lastPos && pos_ - r.lastPos < k) {
    // The window overlaps the last one, which was all r.value: only the
    // bytes that entered since need a look.
    repeated = NewestBytesAre(pieces, static_cast<std::size_t>(pos_ - r.lastPos), r.value);
  } else if (pieces.firstSize > 0) {
    const std::uint8_t v = pieces.first[0];
    repeated = NewestBytesAre(pieces, k, v);
    if (repeated && (r.value != v || r.size != k)) {
      r.value = v;
      r.size = k;
      r.digestKnown = false;
    }
  }
  r.lastWindowWas = repeated;
  r.lastPos = pos_;
  if (repeated && r.digestKnown) {
    std::memcpy(digest, r.digest, kDigestSize);
    return;
  }
  environment_.Hash(pieces.first, pieces.firstSize, pieces.second, pieces.secondSize, digest);
  if (repeated) {
    std::memcpy(r.digest, digest, kDigestSize);
    r.digestKnown = true;
  }
}

bool EveryChunkScan::Flush() {
  if (hits_.empty()) return true;
  const bool goOn = sink_.Found(hits_.data(), static_cast<std::uint32_t>(hits_.size()));
  delivered_ += static_cast<std::int64_t>(hits_.size());
  hits_.clear();
  return goOn;
}

}  // namespace

std::int64_t ScanFileForEveryChunk(const ChunkTable& table, ScanEnvironment& environment,
                                   std::uint64_t chunkLength, ChunkHitSink& sink, ScanPath path) {
  const ChunkTable::Lease lease(table.gate());
  EveryChunkScan scan(table, environment, chunkLength, sink, path);
  return scan.Run();
}

}  // namespace ZVK::Platform
