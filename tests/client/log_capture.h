// A log sink for tests that keeps every line it is given.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/base/platform_log.h"
#include "client/zvk_platform.h"

namespace ZVK::Testing {

// Installs itself as the library's sink for its lifetime and puts the
// default sink back afterwards.
class LogCapture {
 public:
  LogCapture() {
    Lines().clear();
    ZVK::Platform::SetPlatformLogSink(&Sink);
  }
  ~LogCapture() { ZVK::Platform::SetPlatformLogSink(&ZVK::Platform::DefaultPlatformLogFunc); }

  // "[tag] message" per line, in order.
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return Lines();
  }

 private:
  static void ZVK_CALL Sink(const char* tag, const char* message) {
    std::lock_guard<std::mutex> lock(Mutex());
    Lines().push_back(std::string("[") + tag + "] " + message);
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
};

}  // namespace ZVK::Testing
