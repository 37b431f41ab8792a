/*
 * Runs programs as child processes for the tests and hands back their exit code and output.
 * Standard output goes to a uniquely named temporary file, as does standard error for the probe
 * runs, whether a child is started directly or through a platform host. Collect then waits for the
 * child, reads the files and deletes them. Tests pick single results out of the text as key=value
 * lines.
 */
#include "tests/support/child_output.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "os/child_process.h"
#include "os/process_info.h"
#include "os/temporary_directory.h"

namespace ZVK::Testing {

std::vector<std::string> ChildOutput::Values(const std::string& key) const {
  std::vector<std::string> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Comparing the "=" along with the key keeps "ab=3" from answering for "a". Only the first "="
    // divides, so "a=1=2" gives "1=2".
    if (line.compare(0, key.size() + 1, key + "=") == 0)
      values.push_back(line.substr(key.size() + 1));
  }
  return values;
}

std::string ChildOutput::Value(const std::string& key) const {
  const auto values = Values(key);
  // A missing key gives a text that names it, so a failed comparison shows what was absent. A key
  // with nothing after its "=" gives an empty string instead.
  return values.empty() ? "<missing " + key + ">" : values.front();
}

std::string ProbePath() { return Os::ExecutableDirectory() + Os::ProgramFileName("zvk_probe"); }
std::string InternalProbePath() {
  return Os::ExecutableDirectory() + Os::ProgramFileName("zvk_probe_internal");
}

// The process id keeps test programs running side by side apart, and the atomic counter does so
// for calls and threads within one. Only a name is made, not a file.
std::string TempPath(const std::string& stem) {
  static std::atomic<unsigned> counter{0};
  return Os::SystemTemporaryDirectory() + stem + "-" + std::to_string(Os::CurrentProcessId()) +
         "-" + std::to_string(counter++);
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

namespace {

ChildOutput Collect(std::unique_ptr<Os::ChildProcess> child, const std::string& outPath,
                    const std::string& errPath, std::string* stderrText, int timeoutMs) {
  ChildOutput output;
  if (!child->Wait(timeoutMs, &output.exitCode)) {
    // After a timeout the child is killed and waited for again, so that it is no longer writing
    // when its files are read. The exit code -1 then marks the run.
    child->Kill();
    child->Wait(-1, nullptr);
    output.exitCode = -1;
  }
  // Whatever the child object holds is released before the files are read and removed.
  child.reset();
  output.text = ReadFile(outPath);
  if (stderrText != nullptr) *stderrText = ReadFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return output;
}

}  // namespace

ChildOutput RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     Os::ChildProcessOptions options, std::string* stderrText, int timeoutMs) {
  // The options are a copy, so the caller's own are unchanged, and any stdoutPath set there is
  // replaced. A stderrPath is kept, but that file is deleted after the run.
  options.stdoutPath = TempPath("zvk-child-out");
  std::uint32_t error = 0;
  auto child = Os::ChildProcess::Start(program, arguments, options, &error);
  if (!child) {
    // If the start fails, the reason stands in the text and stderrText is left as it was.
    ChildOutput failed;
    failed.text = "cannot start " + program + ": error " + std::to_string(error);
    return failed;
  }
  return Collect(std::move(child), options.stdoutPath, options.stderrPath, stderrText, timeoutMs);
}

ChildOutput RunProbe(const std::vector<std::string>& arguments, const std::string& program,
                     std::string* stderrText, int timeoutMs) {
  Os::ChildProcessOptions options;
  options.stderrPath = TempPath("zvk-probe-err");
  return RunChild(program, arguments, options, stderrText, timeoutMs);
}

ChildOutput RunProbeUnderHost(Host::PlatformHost& host, Host::GameLaunch launch, int timeoutMs) {
  if (launch.program.empty()) launch.program = ProbePath();
  launch.output.stdoutPath = TempPath("zvk-probe-out");
  launch.output.stderrPath = TempPath("zvk-probe-err");
  auto child = host.StartGame(launch);
  return Collect(std::move(child), launch.output.stdoutPath, launch.output.stderrPath, nullptr,
                 timeoutMs);
}

}  // namespace ZVK::Testing
