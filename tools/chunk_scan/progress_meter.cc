// ProgressMeter: a drawing thread that wakes four times a second.
#include "tools/chunk_scan/progress_meter.h"

#include <cstdio>

namespace ZVK::Tools {
namespace {

// The meter of the run; ChunksInFile's callback has no other way to it.
std::atomic<ProgressMeter*> runningMeter{nullptr};
// The offset reached in the file this thread scans.
thread_local std::uint64_t fileOffset = 0;

constexpr auto kTerminalInterval = std::chrono::milliseconds(250);
constexpr auto kPlainInterval = std::chrono::seconds(2);

}  // namespace

void ProgressMeter::Start(std::uint64_t totalBytes, bool onTerminal) {
  total_ = totalBytes;
  onTerminal_ = onTerminal;
  scanned_ = 0;
  // Draw averages the speed over the whole run from this moment, so it must be set anew for each
  // run.
  start_ = std::chrono::steady_clock::now();
  {
    // Without this reset, a meter started again after Stop would find the old true and its drawing
    // thread would return without drawing.
    MutexLock lock(mutex_);
    stopping_ = false;
  }
  runningMeter = this;
  drawer_ = std::thread([this] { Run(); });
}

void ProgressMeter::Stop() {
  // The destructor calls Stop too; after an explicit Stop, or with no Start, there is no thread to
  // join and no line to clear.
  if (!drawer_.joinable()) return;
  {
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.NotifyAll();
  // The join comes before the line is cleared, since a late Draw would put the bar back.
  drawer_.join();
  runningMeter = nullptr;
  if (onTerminal_) std::fprintf(stderr, "\r%78s\r", "");
  std::fflush(stderr);
}

void ProgressMeter::BeginFile() { fileOffset = 0; }

// If the last callback reported 600 of 1000 bytes, this adds the other 400. Leaving the offset at
// `size` keeps a repeated call from counting them again.
void ProgressMeter::EndFile(std::uint64_t size) {
  if (size > fileOffset) scanned_.fetch_add(size - fileOffset, std::memory_order_relaxed);
  fileOffset = size;
}

void ProgressMeter::Advance(std::uint64_t offset) {
  // Only progress past the furthest offset counts: 100, then 250, adds 100 and 150, while a second
  // scan of the same file adds nothing until it passes 250. BeginFile must therefore reset the
  // offset between files.
  if (offset <= fileOffset) return;
  scanned_.fetch_add(offset - fileOffset, std::memory_order_relaxed);
  fileOffset = offset;
}

std::uint8_t SOLSTICE_CALL ProgressMeter::Callback(std::uint64_t offset) {
  if (ProgressMeter* meter = runningMeter.load(std::memory_order_relaxed)) meter->Advance(offset);
  return 1;
}

void ProgressMeter::Run() {
  const auto interval = onTerminal_ ? std::chrono::steady_clock::duration(kTerminalInterval)
                                    : std::chrono::steady_clock::duration(kPlainInterval);
  MutexLock lock(mutex_);
  for (;;) {
    // The deadline is fixed once per round, so waking early only waits out the remainder.
    const auto next = std::chrono::steady_clock::now() + interval;
    while (!stopping_ && std::chrono::steady_clock::now() < next) {
      wake_.WaitFor(mutex_, next - std::chrono::steady_clock::now());
    }
    if (stopping_) return;
    Draw();
  }
}

void ProgressMeter::Draw() {
  const std::uint64_t done = scanned();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double speed = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  // With 50 of 200 MB done in 10 s, this gives 25%, 7 filled cells (25 * 30 / 100, rounded down),
  // 5 MB/s and 30 s left. An empty total shows 100% instead of dividing by zero.
  const int percent = total_ == 0 ? 100 : static_cast<int>(done * 100 / total_);
  const double left = speed > 0 && total_ > done ? static_cast<double>(total_ - done) / speed : 0;
  const unsigned leftSeconds = static_cast<unsigned>(left + 0.5);
  if (onTerminal_) {
    char cells[31];
    const int filled = percent * 30 / 100;
    for (int i = 0; i < 30; ++i) cells[i] = i < filled ? '#' : '-';
    cells[30] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%% %9.1f MB/s %4u:%02u left", cells, percent, speed / 1e6,
                 leftSeconds / 60, leftSeconds % 60);
  } else {
    std::fprintf(stderr, "progress: %d%% (%.1f of %.1f MB), %.1f MB/s, %u s left\n", percent,
                 static_cast<double>(done) / 1e6, static_cast<double>(total_) / 1e6, speed / 1e6,
                 leftSeconds);
  }
  std::fflush(stderr);
}

}  // namespace ZVK::Tools
