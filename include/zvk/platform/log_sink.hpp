// The library's log sink as a std::function (Platform::SetLogSink).
//
// The library keeps one plain function pointer as its sink, process-wide.
// This layer installs one function of its own there, which hands each line
// to the std::function kept in a slot of the layer's, also process-wide.
// A line is handed over under the slot's shared lock, so lines from several
// of the library's worker threads reach the sink at the same time (it must
// be safe to call so), and replacing or removing the sink takes the lock
// exclusively: it waits for the lines being handed over and then drops the
// old std::function, so once Set returns the old sink is never called again
// and nothing of it is left. Whatever the sink throws is dropped: an
// exception must not unwind into the library's threads.
//
// Part of zvk/platform.hpp (include that).
#ifndef ZVK_PLATFORM_LOG_SINK_HPP
#define ZVK_PLATFORM_LOG_SINK_HPP

#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <utility>

#include "client/zvk_platform.h"

namespace zvk {

// `tag` names the library's source file that logs ("ZVK_Message"),
// `message` is the line; both are valid during the call only.
using LogSink = std::function<void(std::string_view tag, std::string_view message)>;

namespace detail {

class LogSlot {
 public:
  // The process's slot (one per module that includes this header). Made on
  // first use and never destroyed, so that a worker thread logging while the
  // process exits finds it whole.
  static LogSlot& Get() {
    static LogSlot* const slot = new LogSlot;
    return *slot;
  }

  // Installs `sink` for `owner` (the Platform that asked), or removes the
  // sink when it is empty (the library's own sink does not come back then);
  // returns when the previous sink is no longer called. The previous sink is
  // destroyed outside the lock, before Set returns.
  // REQUIRES: not called from inside a sink (it would wait for itself).
  void Set(LogSink sink, const void* owner) {
    LogSink previous;
    {
      std::unique_lock<std::shared_mutex> lock(mutex_);
      previous = std::exchange(sink_, std::move(sink));
      owner_ = sink_ ? owner : nullptr;
      // Under the lock, so that the library's pointer always agrees with
      // the slot, whichever of two threads calling Set comes last.
      zvk_SetPlatformLogFunc(sink_ ? &Forward : nullptr);
    }
  }

  // Removes the sink when `owner` installed it; otherwise does nothing.
  void Release(const void* owner) {
    LogSink previous;
    {
      std::unique_lock<std::shared_mutex> lock(mutex_);
      if (owner_ != owner || !sink_) return;
      previous = std::exchange(sink_, LogSink());
      owner_ = nullptr;
      zvk_SetPlatformLogFunc(nullptr);
    }
  }

 private:
  LogSlot() = default;

  // The library's sink: hands the line to the slot's sink.
  static void ZVK_CALL Forward(const char* tag, const char* message) noexcept {
    LogSlot& slot = Get();
    std::shared_lock<std::shared_mutex> lock(slot.mutex_);
    if (!slot.sink_) return;
    try {
      slot.sink_(tag != nullptr ? tag : "", message != nullptr ? message : "");
    } catch (...) {
      // Dropped: see the file comment.
    }
  }

  std::shared_mutex mutex_;
  LogSink sink_;                 // guarded by mutex_
  const void* owner_ = nullptr;  // guarded by mutex_; who installed sink_
};

}  // namespace detail

}  // namespace zvk

#endif  // ZVK_PLATFORM_LOG_SINK_HPP
