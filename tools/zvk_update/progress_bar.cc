// ProgressBar: a drawing thread.
#include "tools/zvk_update/progress_bar.h"

#include <cmath>
#include <cstdio>

namespace ZVK::Update {

// Shows the progress of a run from a thread of its own, which wakes at a fixed interval, asks the
// caller's function for a text and a share, and prints both to standard error. Start first ends an
// earlier run and stores everything the thread reads before launching it. Stop raises a flag under
// the mutex, wakes the thread and joins it, so that it need not wait out the interval. The two
// formatters at the end turn byte counts and seconds into short text.
void ProgressBar::Start(bool onTerminal, bool quiet, Describe describe) {
  Stop();
  if (quiet) return;
  onTerminal_ = onTerminal;
  describe_ = std::move(describe);
  start_ = std::chrono::steady_clock::now();
  stopping_ = false;
  drawer_ = std::thread([this] {
    const auto interval = onTerminal_ ? std::chrono::milliseconds(250) : std::chrono::seconds(2);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, interval, [this] { return stopping_; })) Draw();
  });
}

void ProgressBar::Stop() {
  if (!drawer_.joinable()) return;
  {
    // The drawer holds this mutex except while it waits, so the lock comes free only after a
    // redraw in progress, and the flag cannot change unseen between the drawer's test and its
    // wait.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  drawer_.join();
  if (onTerminal_) std::fprintf(stderr, "\r%100s\r", "");
  std::fflush(stderr);
}

void ProgressBar::Draw() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  double share = 0;
  const std::string text = describe_(seconds, &share);
  // The clamp keeps `filled` within 0 to 20, and with this argument order a NaN becomes 0. A share
  // of 0.375 gives 7 filled cells and 37%.
  share = std::min(1.0, std::max(0.0, share));
  if (onTerminal_) {
    char cells[21];
    const int filled = static_cast<int>(share * 20);
    for (int i = 0; i < 20; ++i) cells[i] = i < filled ? '#' : '-';
    cells[20] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%% %s", cells, static_cast<int>(share * 100), text.c_str());
  } else {
    std::fprintf(stderr, "progress: %d%% %s\n", static_cast<int>(share * 100), text.c_str());
  }
  std::fflush(stderr);
}

std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  const double mb = static_cast<double>(bytes) / 1e6;
  if (mb >= 1000) {
    std::snprintf(text, sizeof text, "%.2f GB", mb / 1000);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", mb);
  }
  return text;
}

std::string Clock(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return "-:--";
  // Rounds to the nearest second before splitting, so 59.6 becomes 60 and shows as "1:00", not
  // "0:60".
  const auto total = static_cast<unsigned long>(seconds + 0.5);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lu:%02lu:%02lu", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lu:%02lu", total / 60, total % 60);
  }
  return text;
}

}  // namespace ZVK::Update
