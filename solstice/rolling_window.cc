// RollingWindow: ring bookkeeping and the sums' updates.
#include "solstice/rolling_window.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "solstice/window_sums.h"

namespace ZVK::Platform {

bool RollingWindow::Allocate(std::size_t capacity) noexcept {
  ring_.reset(new (std::nothrow) std::uint8_t[capacity == 0 ? 1 : capacity]);
  if (!ring_) return false;
  capacity_ = capacity;
  Reset();
  return true;
}

void RollingWindow::Reset() {
  size_ = 0;
  head_ = 0;
  sumA_ = 0;
  sumB_ = 0;
  anyNonZero_ = false;
}

void RollingWindow::NoteBytes(const std::uint8_t* bytes, std::size_t count) {
  if (anyNonZero_ || count == 0) return;
  anyNonZero_ = std::any_of(bytes, bytes + count, [](std::uint8_t y) { return y != 0; });
}

void RollingWindow::Append(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  AppendToSums(bytes, count, &sumA_, &sumB_);
  NoteBytes(bytes, count);
  std::size_t tail = head_ + size_;
  if (tail >= capacity_) tail -= capacity_;
  const std::size_t firstPart = std::min(count, capacity_ - tail);
  std::memcpy(ring_.get() + tail, bytes, firstPart);
  std::memcpy(ring_.get(), bytes + firstPart, count - firstPart);
  size_ += count;
}

void RollingWindow::Shrink() {
  const std::uint32_t x = ring_[head_];
  sumA_ -= x;
  sumB_ -= static_cast<std::uint32_t>(size_) * x;
  --size_;
  if (++head_ == capacity_) head_ = 0;
}

std::size_t RollingWindow::RollUntil(const std::uint8_t* incoming, std::size_t count,
                                     const KeyFilter& filter, bool* stopped) {
  // In batches over runs of the ring that do not wrap: first the sums of
  // every step (RollSums), then the filter's verdict on all of them, then
  // the entering bytes are copied into the ring up to the first step the
  // filter may hold, so the ring holds the window whenever a caller looks.
  constexpr std::size_t kBatch = KeyFilter::kMaxBatch;
  std::uint32_t sumsA[kBatch];
  std::uint32_t sumsB[kBatch];
  const std::uint32_t n = static_cast<std::uint32_t>(capacity_);
  std::size_t done = 0;
  *stopped = false;
  while (done < count) {
    const std::size_t run = std::min({count - done, capacity_ - head_, kBatch});
    std::uint8_t* leaving = ring_.get() + head_;
    const std::uint8_t* entering = incoming + done;
    std::uint32_t a = sumA_;
    std::uint32_t b = sumB_;
    RollSums(leaving, entering, run, n, &a, &b, sumsA, sumsB);
    const std::size_t first = filter.FirstPossible(sumsA, sumsB, run);
    const std::size_t taken = first < run ? first + 1 : run;
    std::memcpy(leaving, entering, taken);
    NoteBytes(entering, taken);
    sumA_ = sumsA[taken - 1];
    sumB_ = sumsB[taken - 1];
    head_ += taken;
    if (head_ == capacity_) head_ = 0;
    done += taken;
    if (first < run) {
      *stopped = true;
      break;
    }
  }
  return done;
}

RollingWindow::Pieces RollingWindow::pieces() const {
  const std::size_t firstSize = std::min(size_, capacity_ - head_);
  return Pieces{ring_.get() + head_, firstSize, ring_.get(), size_ - firstSize};
}

}  // namespace ZVK::Platform
