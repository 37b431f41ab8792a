/*
 * Scans content for known chunks in the slowest, plainest way, giving the matches and progress
 * values that a faster scan can be compared with. Blocks of up to n bytes come from the
 * environment and pass byte by byte into a ring that holds the current window, while two running
 * sums follow its content. After each step the window is looked up by key, length and digest. A
 * match, or any window in aligned mode, empties the ring, and the scan goes on right behind it.
 */
#include "tests/solstice/reference_scanner.h"

#include "solstice/digest_text.h"

namespace ZVK::Testing {
namespace {

class PlainScan {
 public:
  PlainScan(const std::vector<ReferenceChunk>& chunks, Platform::ScanEnvironment& environment,
            std::uint64_t n, bool aligned, const std::function<bool(std::uint64_t)>& goOn)
      : chunks_(chunks), env_(environment), n_(n), aligned_(aligned), goOn_(goOn) {}

  ReferenceResult Run() {
    std::uint64_t size = 0;
    if (!env_.QuerySize(&size)) return result_;
    ring_.assign(n_, 0);
    buffer_.assign(n_, 0);
    bool fillNeeded = true;
    for (;;) {
      // Fill.
      if (fillNeeded) {
        while (k_ < n_) {
          if (next_ < end_) {
            Push(buffer_[next_++]);
          } else if (!ReadBlock()) {
            // The content ended before the window was full. The shorter window is still looked up,
            // and can match a chunk of just that length.
            break;
          }
        }
        fillNeeded = false;
      }
      bool step8 = false;
      for (;;) {
        const bool matched = LookUp();
        if (aligned_ || matched) {
          // The position must advance before Reset clears k_. With a window of 4 bytes at offset 8
          // the next one starts at 12, so matches never overlap.
          pos_ += k_;
          Reset();
          fillNeeded = true;
          // Bytes left in the block belong to the next window, so the read and its progress call
          // are skipped until the block is used up.
          step8 = next_ < end_;
          break;
        }
        if (next_ < end_) {
          Push(buffer_[next_++]);
          continue;
        }
        break;
      }
      if (!step8) {
        if (!ReadBlock()) break;
        result_.progress.push_back(pos_);
        if (goOn_ && !goOn_(pos_)) return result_;
      }
      if (pos_ >= size) break;
    }
    // At the end of content longer than n, the window gives up its oldest bytes one by one to find
    // a shorter last chunk. With 10 bytes and n = 4, the window at 6 shrinks to 3 bytes at 7, then
    // 2 at 8, and so on until the first match.
    if (!aligned_ && n_ < size && pos_ < size) {
      while (k_ > 0) {
        Shrink();
        if (LookUp()) break;
      }
    }
    return result_;
  }

 private:
  bool ReadBlock() {
    std::uint32_t got = 0;
    // Both cursors are cleared first, so a failed or empty read leaves no old bytes to push.
    next_ = end_ = 0;
    if (n_ == 0 || !env_.Read(buffer_.data(), static_cast<std::uint32_t>(n_), &got) || got == 0)
      return false;
    end_ = got;
    return true;
  }

  // In sumB_ the oldest of k bytes weighs k and the newest 1. With n = 2, the bytes 1, 2 give sums
  // 3 and 4; pushing 5 gives 3 + 5 - 1 = 7 and 4 + 7 - 2 * 1 = 9, which is 2 * 2 + 5.
  void Push(std::uint8_t y) {
    if (k_ < n_) {
      ring_[(oldest_ + k_) % n_] = y;
      sumA_ += y;
      sumB_ += sumA_;
      ++k_;
    } else {
      const std::uint8_t x = ring_[oldest_];
      ring_[oldest_] = y;
      oldest_ = (oldest_ + 1) % n_;
      sumA_ += y - static_cast<std::uint64_t>(x);
      sumB_ += sumA_ - n_ * x;
      ++pos_;
    }
  }

  void Shrink() {
    const std::uint8_t x = ring_[oldest_];
    ring_[oldest_] = 0;
    oldest_ = (oldest_ + 1) % n_;
    sumA_ -= x;
    // The oldest byte weighs k_, so this has to come before k_ is lowered.
    sumB_ -= k_ * x;
    --k_;
    ++pos_;
  }

  void Reset() {
    k_ = 0;
    oldest_ = 0;
    sumA_ = sumB_ = 0;
    std::fill(ring_.begin(), ring_.end(), 0);
  }

  bool LookUp() {
    const std::uint64_t key = ((sumB_ % (1u << 24)) << 24) | (sumA_ % (1u << 24));
    std::string digest;
    for (const ReferenceChunk& chunk : chunks_) {
      if (chunk.weakKey != key || chunk.length != k_) continue;
      // The digest is computed at most once per window, and only after a key and length agree.
      if (digest.empty()) {
        std::vector<std::uint8_t> bytes;
        for (std::uint64_t i = 0; i < k_; ++i) bytes.push_back(ring_[(oldest_ + i) % n_]);
        digest = Platform::DigestTextOf(bytes.data(), bytes.size());
      }
      if (chunk.digest == digest) {
        result_.matches.push_back({digest, pos_});
        return true;
      }
    }
    return false;
  }

  const std::vector<ReferenceChunk>& chunks_;
  Platform::ScanEnvironment& env_;
  const std::uint64_t n_;
  const bool aligned_;
  const std::function<bool(std::uint64_t)>& goOn_;
  ReferenceResult result_;
  std::vector<std::uint8_t> ring_;
  std::vector<std::uint8_t> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::uint64_t k_ = 0;
  std::uint64_t oldest_ = 0;
  std::uint64_t sumA_ = 0;
  std::uint64_t sumB_ = 0;
  std::uint64_t pos_ = 0;
};

}  // namespace

ReferenceResult ReferenceScan(const std::vector<ReferenceChunk>& chunks,
                              Platform::ScanEnvironment& environment, std::uint64_t n,
                              bool alignedOnly, const std::function<bool(std::uint64_t)>& goOn) {
  return PlainScan(chunks, environment, n, alignedOnly, goOn).Run();
}

// For "abc" the sums are a = 294 (0x126) and b = 3 * 97 + 2 * 98 + 99 = 586 (0x24A), so the key is
// 0x24A000126.
std::uint64_t ReferenceWeakKey(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  const std::uint64_t k = bytes.size();
  for (std::uint64_t i = 0; i < k; ++i) {
    a += bytes[i];
    b += (k - i) * bytes[i];
  }
  return ((b % (1u << 24)) << 24) | (a % (1u << 24));
}

}  // namespace ZVK::Testing
