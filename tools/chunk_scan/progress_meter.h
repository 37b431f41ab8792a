// ProgressMeter: one progress display for a whole chunk-scan run, however
// many files and threads it has: bytes scanned of bytes in total, speed and
// time left.
//
// On a terminal a bar is redrawn in place on standard error; elsewhere a
// plain line is written now and then. ChunksInFile's progress callback
// carries no context, so the callback (Callback) reaches the one running
// meter through a pointer set by Start, and each thread keeps the offset of
// its current file.
//
// Thread rule: Start and Stop on one thread; BeginFile, EndFile and the
// callback on any thread between them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "common/thread_annotations.h"
#include "solstice/solstice_native.h"

namespace ZVK::Tools {

class ProgressMeter {
 public:
  ProgressMeter() = default;
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;
  ~ProgressMeter() { Stop(); }

  // Starts showing progress towards `totalBytes`; `onTerminal` chooses the
  // bar over plain lines. Only one meter runs at a time.
  void Start(std::uint64_t totalBytes, bool onTerminal);
  // Removes the bar (a terminal's line is cleared) and stops the display.
  void Stop();

  // The calling thread scans a new file / has finished its file of `size`
  // bytes (which counts the bytes the callback did not report).
  void BeginFile();
  void EndFile(std::uint64_t size);

  // For ChunksInFile: records `offset` in the calling thread's file and
  // lets the scan go on.
  static std::uint8_t SOLSTICE_CALL Callback(std::uint64_t offset);

  std::uint64_t scanned() const { return scanned_.load(std::memory_order_relaxed); }

 private:
  void Run();
  void Draw();
  void Advance(std::uint64_t offset);

  // Set by Start before the drawing thread starts, read by it after.
  std::uint64_t total_ = 0;
  bool onTerminal_ = false;
  std::chrono::steady_clock::time_point start_;
  std::atomic<std::uint64_t> scanned_{0};
  Mutex mutex_;
  CondVar wake_;
  bool stopping_ ZVK_GUARDED_BY(mutex_) = false;
  std::thread drawer_;
};

}  // namespace ZVK::Tools
