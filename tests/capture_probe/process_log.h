// The probe log of a test process. Before the first test the process moves
// into a fresh temporary directory of its own, so the log file that the
// first failure creates lies there and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/capture_probe/log_lines.h"

namespace ZVK::Testing {

// The directory the process moved into, with a trailing separator.
std::string ProcessLogDirectory();

// Notes where the process log ends now; NewLines() gives what was appended
// since.
class LogWatch {
 public:
  LogWatch();
  std::vector<std::string> NewLines() const;

 private:
  std::uint64_t start_;
};

}  // namespace ZVK::Testing
