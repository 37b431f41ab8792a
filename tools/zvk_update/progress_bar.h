// The one progress display of a run: on a terminal a bar redrawn in place
// on standard error, four times a second; elsewhere a plain line every two
// seconds. What it shows comes from a function asked at each redraw, which
// reads the counters that the workers advance.
//
// Thread rule: Start and Stop on one thread; the counters a description
// reads must be safe to read from the drawing thread (atomics).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace ZVK::Update {

class ProgressBar {
 public:
  // The text after the bar, given the seconds since Start, and the share of
  // the work done (0 to 1) for the bar.
  using Describe = std::function<std::string(double seconds, double* share)>;

  ProgressBar() = default;
  ~ProgressBar() { Stop(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // `quiet`: nothing is drawn.
  void Start(bool onTerminal, bool quiet, Describe describe);
  // Clears a terminal's line; no more drawing.
  void Stop();

 private:
  void Draw();

  bool onTerminal_ = false;
  Describe describe_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread drawer_;
};

// "12.3 MB", "1.23 GB", ...
std::string Megabytes(std::uint64_t bytes);
// "0:07", "12:03", "1:02:03"; "-:--" for an unknown time.
std::string Clock(double seconds);

}  // namespace ZVK::Update
