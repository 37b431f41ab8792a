// ScanGate: lets any number of scans read a chunk table at once, and lets a
// change of the table wait until the scans that run have ended.
//
// A scan holds a ReadLease from its start to its end; a change holds a
// WriteLease. A change waits for the running scans to end and for any
// change before it; scans that start while a change waits or runs wait for
// it, so a stream of overlapping scans cannot starve a change. A scan thus
// sees the table as it was when the scan began, whole, and a change never
// meets a scan in the middle. The gate costs one lock at the start and one
// at the end of each scan, nothing per byte.
//
// A gate that guards a table which can be freed is retired first
// (TryRetire): that succeeds only while no lease is held or waited for, and
// never waits, so a free called while a scan runs, even from the scan's own
// progress callback, is refused instead of waiting or pulling the table
// from under the scan.
//
// Thread rule: every method may be called from any thread. A thread that
// holds a ReadLease must not ask for a WriteLease (for instance from a
// scan's progress callback): it would wait for itself.
#pragma once

#include <condition_variable>
#include <cstddef>

#include "common/thread_annotations.h"

namespace ZVK::Platform {

class ScanGate {
 public:
  ScanGate() = default;
  ScanGate(const ScanGate&) = delete;
  ScanGate& operator=(const ScanGate&) = delete;

  class ReadLease {
   public:
    explicit ReadLease(ScanGate& gate);
    ~ReadLease();
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;

   private:
    ScanGate& gate_;
  };

  class WriteLease {
   public:
    explicit WriteLease(ScanGate& gate);
    ~WriteLease();
    WriteLease(const WriteLease&) = delete;
    WriteLease& operator=(const WriteLease&) = delete;

   private:
    ScanGate& gate_;
  };

  // True when no lease is held, waited for or being taken: the gate is then
  // retired and its owner may be destroyed. False changes nothing.
  // REQUIRES: no lease is asked for during or after a successful call.
  bool TryRetire();

 private:
  Mutex mutex_;
  std::condition_variable changed_;
  std::size_t readers_ ZVK_GUARDED_BY(mutex_) = 0;
  std::size_t writersWaiting_ ZVK_GUARDED_BY(mutex_) = 0;
  bool writing_ ZVK_GUARDED_BY(mutex_) = false;
};

}  // namespace ZVK::Platform
