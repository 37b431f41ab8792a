// ScanGate: one mutex and one condition variable; changes go first.
#include "solstice/scan_gate.h"

#include <mutex>

namespace ZVK::Platform {

// Leases count themselves in and out under the gate's mutex: the constructors sleep on changed_
// until their predicate holds, then update the shared state, and the destructors undo that and
// wake the sleepers.
ScanGate::ReadLease::ReadLease(ScanGate& gate) : gate_(gate) {
  MutexLock lock(gate_.mutex_);
  std::unique_lock<std::mutex> wait(gate_.mutex_.native(), std::adopt_lock);
  gate_.changed_.wait(wait, [this]() ZVK_NO_THREAD_SAFETY_ANALYSIS {
    return !gate_.writing_ && gate_.writersWaiting_ == 0;
  });
  // Hands the mutex back to `lock`; otherwise both destructors would unlock it.
  wait.release();
  ++gate_.readers_;
}

ScanGate::ReadLease::~ReadLease() {
  MutexLock lock(gate_.mutex_);
  if (--gate_.readers_ == 0) gate_.changed_.notify_all();
}

ScanGate::WriteLease::WriteLease(ScanGate& gate) : gate_(gate) {
  MutexLock lock(gate_.mutex_);
  ++gate_.writersWaiting_;
  std::unique_lock<std::mutex> wait(gate_.mutex_.native(), std::adopt_lock);
  gate_.changed_.wait(wait, [this]() ZVK_NO_THREAD_SAFETY_ANALYSIS {
    return !gate_.writing_ && gate_.readers_ == 0;
  });
  wait.release();
  // Both updates happen under one hold of the mutex, so no reader slips in between.
  --gate_.writersWaiting_;
  gate_.writing_ = true;
}

ScanGate::WriteLease::~WriteLease() {
  MutexLock lock(gate_.mutex_);
  gate_.writing_ = false;
  gate_.changed_.notify_all();
}

bool ScanGate::TryRetire() {
  MutexLock lock(mutex_);
  return readers_ == 0 && writersWaiting_ == 0 && !writing_;
}

}  // namespace ZVK::Platform
