// RollingWindow: ring bookkeeping and the sums' updates. Built with full
// optimisation (see CMakeLists.txt).
#include "solstice/rolling_window.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ZVK::Platform {

bool RollingWindow::Allocate(std::size_t capacity, ScanPath path) noexcept {
  kernels_ = &KernelsFor(path);
  ring_.reset(new (std::nothrow) std::uint8_t[capacity == 0 ? 1 : capacity]);
  batch_.reset(new (std::nothrow) Batch);
  if (!ring_ || !batch_) return false;
  capacity_ = capacity;
  Reset();
  return true;
}

void RollingWindow::Reset() {
  borrowedCount_ = 0;
  size_ = 0;
  head_ = 0;
  sumA_ = 0;
  sumB_ = 0;
  anyNonZero_ = false;
  batch_->pending = false;
}

void RollingWindow::NoteBytes(const std::uint8_t* bytes, std::size_t count) {
  if (anyNonZero_ || count == 0) return;
  anyNonZero_ = std::any_of(bytes, bytes + count, [](std::uint8_t y) { return y != 0; });
}

void RollingWindow::KeepBorrowed() {
  if (borrowedCount_ == 0) return;
  // The borrowed bytes belong to the borrowedCount_ ring positions before
  // head_, which may wrap.
  const std::size_t start =
      head_ >= borrowedCount_ ? head_ - borrowedCount_ : head_ + capacity_ - borrowedCount_;
  const std::size_t firstPart = std::min(borrowedCount_, capacity_ - start);
  std::memcpy(ring_.get() + start, borrowed_, firstPart);
  std::memcpy(ring_.get(), borrowed_ + firstPart, borrowedCount_ - firstPart);
  borrowedCount_ = 0;
}

void RollingWindow::StopBorrowing() {
  if (borrowedCount_ == 0) return;
  batch_->pending = false;
  KeepBorrowed();
}

void RollingWindow::ReturnBorrowed(std::unique_ptr<std::uint8_t[]>* block) {
  if (borrowedCount_ == 0) return;
  batch_->pending = false;
  if (borrowedCount_ == capacity_ && borrowed_ == block->get()) {
    // The window is the block: it becomes the ring, oldest byte first.
    ring_.swap(*block);
    head_ = 0;
    borrowedCount_ = 0;
    return;
  }
  KeepBorrowed();
}

void RollingWindow::Append(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  KeepBorrowed();
  batch_->pending = false;
  Platform::Append(*kernels_, bytes, count, &sumA_, &sumB_);
  NoteBytes(bytes, count);
  std::size_t tail = head_ + size_;
  if (tail >= capacity_) tail -= capacity_;
  const std::size_t firstPart = std::min(count, capacity_ - tail);
  std::memcpy(ring_.get() + tail, bytes, firstPart);
  std::memcpy(ring_.get(), bytes + firstPart, count - firstPart);
  size_ += count;
}

void RollingWindow::AdoptFull(std::unique_ptr<std::uint8_t[]>* block) {
  batch_->pending = false;
  Platform::Append(*kernels_, block->get(), capacity_, &sumA_, &sumB_);
  NoteBytes(block->get(), capacity_);
  ring_.swap(*block);
  head_ = 0;
  size_ = capacity_;
}

void RollingWindow::Shrink() {
  KeepBorrowed();
  batch_->pending = false;
  const std::uint32_t x = ring_[head_];
  sumA_ -= x;
  sumB_ -= static_cast<std::uint32_t>(size_) * x;
  --size_;
  if (++head_ == capacity_) head_ = 0;
}

void RollingWindow::ComputeBatch(const std::uint8_t* entering, std::size_t count,
                                 const KeyFilter& filter) {
  // Over a run of the ring that does not wrap and holds none of the
  // positions of borrowed bytes, so the leaving bytes lie back to back.
  Batch& batch = *batch_;
  batch.steps =
      std::min({count, capacity_ - head_, capacity_ - borrowedCount_, KeyFilter::kMaxBatch});
  RollJob job{ring_.get() + head_,
              entering,
              batch.steps,
              static_cast<std::uint32_t>(capacity_),
              sumA_,
              sumB_,
              batch.possible};
  batch.possibleCount = kernels_->rollAndProbe(job, filter.view());
  batch.endA = job.endA;
  batch.endB = job.endB;
  // The exact sums after each step the filter may hold, rolled from one to
  // the next (what taking the bytes up to each stop would compute anyway).
  std::uint32_t a = sumA_;
  std::uint32_t b = sumB_;
  std::size_t at = 0;
  for (std::size_t i = 0; i < batch.possibleCount; ++i) {
    const std::size_t through = std::size_t{batch.possible[i]} + 1;
    Platform::Roll(*kernels_, job.leaving + at, entering + at, through - at, job.n, &a, &b);
    at = through;
    batch.possibleA[i] = a;
    batch.possibleB[i] = b;
    if (prefetch_ != nullptr) prefetch_(prefetchContext_, ComposeWeakKey(a, b));
  }
  batch.nextPossible = 0;
  batch.taken = 0;
  batch.nextEntering = entering;
  batch.filter = &filter;
  batch.pending = true;
}

std::size_t RollingWindow::RollUntil(const std::uint8_t* incoming, std::size_t count,
                                     const KeyFilter& filter, bool* stopped) {
  // Each batch holds the filter's verdicts and the exact sums at the steps
  // it lets through; the window rolls up to the next such step, borrowing
  // the entering bytes: they stay in the caller's block, the ring
  // positions they belong to still hold the bytes that left, and the bytes
  // still to leave lie from head_ on, where the kernels and a partial
  // take's Roll read them.
  Batch& batch = *batch_;
  std::size_t done = 0;
  *stopped = false;
  while (done < count) {
    // The borrowed bytes must run on into the incoming ones, and some ring
    // bytes must be left to leave.
    if (borrowedCount_ > 0 &&
        (borrowed_ + borrowedCount_ != incoming + done || borrowedCount_ == capacity_)) {
      KeepBorrowed();
    }
    if (!batch.pending || batch.nextEntering != incoming + done || batch.filter != &filter) {
      ComputeBatch(incoming + done, count - done, filter);
    }
    const std::size_t available = std::min(batch.steps - batch.taken, count - done);
    std::size_t take = available;
    if (batch.nextPossible < batch.possibleCount &&
        batch.possible[batch.nextPossible] < batch.taken + available) {
      take = batch.possible[batch.nextPossible] + 1 - batch.taken;
      *stopped = true;
    }
    const std::uint8_t* entering = incoming + done;
    if (*stopped) {
      sumA_ = batch.possibleA[batch.nextPossible];
      sumB_ = batch.possibleB[batch.nextPossible];
      ++batch.nextPossible;
    } else if (batch.taken + take == batch.steps) {
      sumA_ = batch.endA;
      sumB_ = batch.endB;
    } else {
      Platform::Roll(*kernels_, ring_.get() + head_, entering, take,
                     static_cast<std::uint32_t>(capacity_), &sumA_, &sumB_);
    }
    if (borrowedCount_ == 0) borrowed_ = entering;
    borrowedCount_ += take;
    NoteBytes(entering, take);
    batch.taken += take;
    head_ += take;
    if (head_ == capacity_) head_ = 0;
    done += take;
    batch.nextEntering = incoming + done;
    if (batch.taken == batch.steps) batch.pending = false;
    if (*stopped) break;
  }
  return done;
}

RollingWindow::Pieces RollingWindow::pieces() {
  KeepBorrowed();
  const std::size_t firstSize = std::min(size_, capacity_ - head_);
  return Pieces{ring_.get() + head_, firstSize, ring_.get(), size_ - firstSize};
}

}  // namespace ZVK::Platform
