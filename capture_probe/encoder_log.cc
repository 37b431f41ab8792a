// The capture probe's log file.
#include "capture_probe/encoder_log.h"

#include <chrono>
#include <stdexcept>

#include "os/local_time.h"

namespace OutputDuplication {
namespace {

constexpr char kTag[] = "[ERROR]";

}  // namespace

// Constant-initialised: ready before any code of the library runs.
ZVK::Mutex EncoderLog::mutex_;
EncoderLog* EncoderLog::processLog_ = nullptr;

EncoderLog& EncoderLog::instance() {
  ZVK::MutexLock lock(mutex_);
  // A constructor that throws frees its object; processLog_ stays null.
  if (processLog_ == nullptr) processLog_ = new EncoderLog();
  return *processLog_;
}

EncoderLog::EncoderLog() : stream_(kFileName, std::ios::out | std::ios::trunc) {
  if (!stream_.good()) throw std::runtime_error(kInitializationFailed);
}

EncoderLog::~EncoderLog() = default;

void EncoderLog::logError(const std::string& message, const std::string& detail) {
  ZVK::MutexLock lock(mutex_);
  // The system clock cut to whole seconds, then local time.
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::string line = FormatLogLine(ZVK::Os::LocalTime(now), message, detail);
  line += '\n';
  stream_.write(line.data(), static_cast<std::streamsize>(line.size()));
  stream_.flush();
  // A failed write loses this line only.
  if (!stream_.good()) stream_.clear();
}

std::string FormatLogLine(const std::tm& localTime, const std::string& message,
                          const std::string& detail) {
  // "%H:%M:%S" rather than "%X": the same text in the C locale, and the
  // same 24-hour layout whatever locale the host process chose.
  char stamp[64];
  const std::size_t length =
      std::strftime(stamp, sizeof(stamp), "[ %Y-%m-%d %H:%M:%S ]", &localTime);
  std::string line(stamp, length);
  line += kTag;
  line += ": ";
  line += message;
  line += ": ";
  line += detail;
  return line;
}

}  // namespace OutputDuplication
