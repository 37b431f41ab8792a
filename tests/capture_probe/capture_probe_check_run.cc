/*
 * Runs the check program in a temporary directory seeded with leftover files, then collects its
 * output, log lines and directory listing while that directory still exists.
 */
#include "tests/capture_probe/capture_probe_check_run.h"

#include <fstream>

#include "tests/capture_probe/log_lines.h"
#include "tests/capture_probe/run_in_directory.h"

namespace ZVK::Testing {

CheckRun RunCaptureProbeCheck(const std::vector<std::string>& filesBefore) {
  TemporaryDirectory directory;
  for (const std::string& name : filesBefore) {
    // The unnamed stream closes at the end of this statement, so each file is complete before the
    // program starts.
    std::ofstream(directory.path() + name) << "a line of an earlier run\n";
  }
  CheckRun run;
  run.output = RunInDirectory(directory.path(), BuildProgram("zvk_capture_probe_check"), {});
  run.logLines = SplitLogLines(ReadFile(directory.path() + "ZVCaptureWrapper.txt"));
  run.entries = directory.entries();
  return run;
}

}  // namespace ZVK::Testing
