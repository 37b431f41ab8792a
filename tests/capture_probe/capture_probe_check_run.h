// One run of the command for people, zvk_capture_probe_check, in a fresh
// directory: what it printed and the lines of the log it left there.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_output.h"

namespace ZVK::Testing {

struct CheckRun {
  ChildOutput output;
  std::vector<std::string> logLines;  // empty when there is no log file
  std::vector<std::string> entries;   // what the directory holds afterwards
};

CheckRun RunCaptureProbeCheck(const std::vector<std::string>& filesBefore = {});

}  // namespace ZVK::Testing
