/*
 * Locates the programs and data files beside the test executable, runs the host, and cuts printed
 * text into lines that a test can compare. RunHost normalizes both of its texts once the child's
 * output is in, while RecordLines takes a raw ChildOutput and leaves the carriage returns to
 * Lines.
 */
#include "tests/tools/host_runs.h"

#include <fstream>
#include <sstream>

#include "os/process_info.h"

namespace ZVK::Testing {

std::string HostPath() { return Os::ExecutableDirectory() + Os::ProgramFileName("zvk_host"); }
std::string ScriptedGamePath() {
  return Os::ExecutableDirectory() + Os::ProgramFileName("zvk_scripted_game");
}
std::string SampleGamePath() {
  return Os::ExecutableDirectory() + Os::ProgramFileName("sample_game");
}
std::string DataPath(const std::string& name) { return Os::ExecutableDirectory() + name; }

std::string WriteTempFile(const std::string& stem, const std::string& text) {
  const std::string path = TempPath(stem);
  // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
  // closed before its path is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string UnixLineEnds(const std::string& text) {
  std::string unix;
  unix.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the '\r' directly before '\n' goes: "a\r\r\n" becomes "a\r\n", and a lone or final '\r'
    // stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    unix += text[i];
  }
  return unix;
}

HostRun RunHost(const std::vector<std::string>& arguments, int timeoutMs) {
  HostRun run;
  const ChildOutput output = RunProbe(arguments, HostPath(), &run.errors, timeoutMs);
  run.exitCode = output.exitCode;
  run.output = UnixLineEnds(output.text);
  run.errors = UnixLineEnds(run.errors);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> RecordLines(const ChildOutput& output, size_t index) {
  std::vector<std::string> record;
  size_t calls = 0;
  bool inside = false;
  for (const std::string& line : Lines(output.text)) {
    if (line.rfind("call=", 0) == 0) {
      // With index 1 the second "call=" line opens the record; a further one closes it even
      // without "end=".
      inside = calls++ == index;
      continue;
    }
    if (!inside) continue;
    if (line.rfind("end=", 0) == 0 || line == "answer=none") {
      if (line == "answer=none") record.push_back(line);
      break;
    }
    if (line.rfind("zvk_", 0) == 0 || line.rfind("stray=", 0) == 0) record.push_back(line);
  }
  return record;
}

}  // namespace ZVK::Testing
