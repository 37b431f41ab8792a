// The capture probe's log file.
#include "capture_probe/encoder_log.h"

#include <chrono>
#include <mutex>
#include <stdexcept>

#include "os/local_time.h"

namespace OutputDuplication {
namespace {

// Guards `processLog` and every line written. A plain mutex: instance() and
// logError() each take it once and call nothing that takes it again.
std::mutex logMutex;

// The one log of the process: null until the first successful instance();
// afterwards it lives until the process ends, deliberately never deleted, so
// that a failure reported while the process shuts down still has its file.
EncoderLog* processLog = nullptr;

constexpr char kTag[] = "[ERROR]";

}  // namespace

EncoderLog& EncoderLog::instance() {
  std::lock_guard<std::mutex> lock(logMutex);
  // A constructor that throws frees its object; processLog stays null.
  if (processLog == nullptr) processLog = new EncoderLog();
  return *processLog;
}

EncoderLog::EncoderLog() : stream_(kFileName, std::ios::out | std::ios::trunc) {
  if (!stream_.good()) throw std::runtime_error(kInitializationFailed);
}

EncoderLog::~EncoderLog() = default;

void EncoderLog::logError(const std::string& message, const std::string& detail) {
  std::lock_guard<std::mutex> lock(logMutex);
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
