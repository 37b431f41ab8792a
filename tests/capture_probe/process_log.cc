#include "tests/capture_probe/process_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "capture_probe/encoder_log.h"
#include "tests/support/child_output.h"

namespace ZVK::Testing {
namespace {

std::string& Directory() {
  static std::string directory;
  return directory;
}

class LogDirectoryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A directory that did not exist: under Wine a process id comes back, and
    // with it the name of a directory that an earlier run had to leave.
    std::filesystem::path path;
    do {
      path = TempPath("zvk-capture-log");
    } while (!std::filesystem::create_directories(path));
    std::filesystem::current_path(path);
    Directory() = (path / "").string();
  }
  void TearDown() override {
    // The log keeps its file open for the life of the process, which Windows
    // does not let us delete; leave the directory then.
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(Directory(), ignored);
  }
};

const ::testing::Environment* const kLogDirectory =
    ::testing::AddGlobalTestEnvironment(new LogDirectoryEnvironment);

std::uint64_t LogSize() {
  std::error_code error;
  const auto size = std::filesystem::file_size(
      ProcessLogDirectory() + OutputDuplication::EncoderLog::kFileName, error);
  return error ? 0 : size;
}

}  // namespace

std::string ProcessLogDirectory() { return Directory(); }

LogWatch::LogWatch() : start_(LogSize()) {}

std::vector<std::string> LogWatch::NewLines() const {
  const std::string text =
      ReadFile(ProcessLogDirectory() + OutputDuplication::EncoderLog::kFileName);
  return SplitLogLines(text.size() > start_ ? text.substr(start_) : std::string());
}

}  // namespace ZVK::Testing
