// zvk_capture_probe_check: tells a person whether desktop duplication works
// on this machine, using the shipped CaptureProbe library. --help says what
// it prints and its exit statuses.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "capture_probe/capture_probe.h"
#include "tools/common/tool_command_line.h"

namespace {

// A relative name: the removal in main and the read in LogLines both act on the current directory,
// so nothing may change that directory in between.
constexpr char kLogFile[] = "ZVCaptureWrapper.txt";

constexpr char kFooter[] =
    R"(Prints "Desktop duplication works." or "Desktop duplication does not work."
followed by the lines the probe logged. The probe writes its log,
ZVCaptureWrapper.txt, in the current directory; a log left there by an
earlier run is removed first, so that the lines shown are this run's.

Exit status:
  0  desktop duplication works
  1  it does not
  2  a usage error)";

// A log that cannot be opened gives an empty list, just as an empty one does; main has a single
// message for both cases. Carriage returns are dropped so that a log with Windows line ends prints
// cleanly.
std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  std::ifstream log(kLogFile);
  std::string line;
  while (std::getline(log, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  ZVK::Tools::ToolCommandLine commandLine(
      "zvk_capture_probe_check",
      "Asks CaptureProbe whether desktop duplication works for output 0 of graphics adapter 0, "
      "and shows the lines it logged when it does not.");
  commandLine.app().footer(kFooter);
  // A status from Parse ends the run here, before the old log is removed, so such a run leaves an
  // earlier log untouched.
  if (const auto status = commandLine.Parse(argc, argv)) return *status;

  // The result is ignored because having no old log is a normal case.
  std::remove(kLogFile);
  if (canDuplicateOutput()) {
    std::printf("Desktop duplication works.\n");
    return 0;
  }
  std::printf("Desktop duplication does not work.\n");
  const std::vector<std::string> lines = LogLines();
  if (lines.empty()) {
    std::printf(
        "No step logged an error: there is no graphics adapter or no output, "
        "or %s could not be written here.\n",
        kLogFile);
  } else {
    std::printf("%s:\n", kLogFile);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  }
  return 1;
}
