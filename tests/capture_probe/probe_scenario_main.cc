// capture_probe_scenario: runs probes on a scripted graphics stack in a fresh
// process, for what only a fresh process shows (when the log file is
// created, truncated or retried). Prints one "key=value" line per fact.
//
// Usage: capture_probe_scenario COMMAND...
//   Runs in the working directory it was started in. Runs each command in
//   order:
//   probe STEP CODE   a probe whose STEP fails with CODE (hexadecimal);
//                     STEP "none" succeeds (CODE ignored); prints answer=0|1
//   instance          asks for the log; prints instance=ok or
//                     instance_error=TEXT
//   remove NAME       removes the file or empty directory NAME
//   show              prints log=absent, or log_lines=N and each log_line=...
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "capture_probe/duplication_attempt.h"
#include "capture_probe/encoder_log.h"
#include "tests/capture_probe/log_lines.h"
#include "tests/capture_probe/scripted_graphics_stack.h"
#include "tests/support/child_output.h"

namespace {

using ZVK::Testing::GraphicsScript;
using ZVK::Testing::GraphicsStep;

void Print(const std::string& key, const std::string& value) {
  std::printf("%s=%s\n", key.c_str(), value.c_str());
  std::fflush(stdout);
}

bool ParseStep(const std::string& name, GraphicsScript* script) {
  if (name == "none") return true;
  for (int i = 0; i <= static_cast<int>(GraphicsStep::kDuplicateOutput); ++i) {
    const auto step = static_cast<GraphicsStep>(i);
    if (name == ZVK::Testing::StepName(step)) {
      script->failingStep = step;
      return true;
    }
  }
  return false;
}

void Show() {
  const char* name = OutputDuplication::EncoderLog::kFileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) {
    Print("log", "absent");
    return;
  }
  const auto lines = ZVK::Testing::SplitLogLines(ZVK::Testing::ReadFile(name));
  Print("log_lines", std::to_string(lines.size()));
  for (const auto& line : lines) Print("log_line", line);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::error_code error;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& command = args[i];
    if (command == "probe" && i + 2 < args.size()) {
      GraphicsScript script;
      if (!ParseStep(args[i + 1], &script)) {
        Print("error", "unknown step " + args[i + 1]);
        return 2;
      }
      script.failure = static_cast<std::int32_t>(std::strtoul(args[i + 2].c_str(), nullptr, 16));
      i += 2;
      ZVK::Testing::ScriptedGraphicsStack stack(script);
      Print("answer", ZVK::Platform::CanDuplicateOutput(stack) ? "1" : "0");
    } else if (command == "instance") {
      try {
        OutputDuplication::EncoderLog::instance();
        Print("instance", "ok");
      } catch (const std::exception& e) {
        Print("instance_error", e.what());
      }
    } else if (command == "remove" && i + 1 < args.size()) {
      std::filesystem::remove(args[++i], error);
      Print("removed", error ? "0" : "1");
    } else if (command == "show") {
      Show();
    } else {
      Print("error", "unknown command " + command);
      return 2;
    }
  }
  return 0;
}
