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

RollingWindow::Pieces RollingWindow::pieces() const {
  const std::size_t firstSize = std::min(size_, capacity_ - head_);
  return Pieces{ring_.get() + head_, firstSize, ring_.get(), size_ - firstSize};
}

}  // namespace ZVK::Platform
