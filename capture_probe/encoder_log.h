// The capture probe's log: the text file "ZVCaptureWrapper.txt" with one
// line per failed step of a duplication probe, each stamped with the local
// date and time.
//
// One instance per process, created at the first failure after the library
// was loaded: it lies in the working directory of that moment, truncates a
// file an earlier process left there, and then lives with its open file
// until the process ends (it is never destroyed; every line is flushed, so
// nothing is lost at the end). A process in which nothing fails never
// creates or truncates the file.
//
// Thread-safe: one process-wide mutex guards the creation of the instance and
// every whole line, so lines from different threads never mix. Neither
// function holds it while calling the other.
#pragma once

#include <ctime>
#include <fstream>
#include <string>

#include "common/thread_annotations.h"

// The namespace, the class name and its method names (instance, logError)
// are kept as they are on purpose, even where they read oddly: do not rename.
namespace OutputDuplication {

class EncoderLog {
 public:
  // The file name, without a directory.
  static constexpr char kFileName[] = "ZVCaptureWrapper.txt";
  // The text of the error raised when the file cannot be opened.
  static constexpr char kInitializationFailed[] = "Initialization is failed";

  // The process-wide log, created on first use. Throws std::runtime_error
  // with kInitializationFailed when the file cannot be opened (for instance
  // in a working directory that is not writable); no instance then remains
  // and the next call tries again. The log belongs to the process: never
  // delete it.
  static EncoderLog& instance() ZVK_EXCLUDES(mutex_);

  // Writes "[ <local time> ][ERROR]: <message>: <detail>" and a line break
  // (CR LF on Windows, where the file is in text mode), then flushes. Write
  // errors are not reported: the line is lost, the next one is tried.
  void logError(const std::string& message, const std::string& detail) ZVK_EXCLUDES(mutex_);

  virtual ~EncoderLog();
  EncoderLog(const EncoderLog&) = delete;
  EncoderLog& operator=(const EncoderLog&) = delete;

 private:
  // Opens kFileName in the working directory for writing in text mode,
  // truncating it. Throws as instance() says.
  EncoderLog();

  // Guards the creation of the instance and every line written. Each of
  // instance() and logError() takes it once and calls nothing that takes
  // it again.
  static ZVK::Mutex mutex_;
  // The one log of the process: null until the first successful
  // instance(); afterwards it lives until the process ends, deliberately
  // never deleted, so that a failure reported while the process shuts down
  // still has its file.
  static EncoderLog* processLog_ ZVK_GUARDED_BY(mutex_);

  std::ofstream stream_ ZVK_GUARDED_BY(mutex_);
};

// The text of one log line without its line break, for a time already
// broken down in local time: the stamp "[ %Y-%m-%d %H:%M:%S ]", the tag
// "[ERROR]", ": ", `message`, ": ", `detail`.
std::string FormatLogLine(const std::tm& localTime, const std::string& message,
                          const std::string& detail);

}  // namespace OutputDuplication
