// zvk_capture_probe_check: tells a person whether desktop duplication works
// on this machine, using the shipped CaptureProbe library.
//
// Usage: zvk_capture_probe_check [--version]
//   Prints "Desktop duplication works." and exits with 0, or prints
//   "Desktop duplication does not work." followed by the lines the probe
//   logged, and exits with 1. The probe writes its log, ZVCaptureWrapper.txt,
//   in the current directory; a log left there by an earlier run is removed
//   first, so that the lines shown are this run's. --version prints the
//   kit's version; any other argument prints this usage and exits with 2.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "capture_probe/capture_probe.h"

namespace {

constexpr char kLogFile[] = "ZVCaptureWrapper.txt";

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
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("zvk_capture_probe_check %d.%d.%d\n", ZVK_PLATFORM_VERSION_MAJOR,
                ZVK_PLATFORM_VERSION_MINOR, ZVK_PLATFORM_VERSION_PATCH);
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr,
                 "usage: zvk_capture_probe_check [--version]\n"
                 "Asks CaptureProbe whether desktop duplication works for output 0 of graphics\n"
                 "adapter 0 and shows the lines it logged to %s in this directory.\n",
                 kLogFile);
    return 2;
  }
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
