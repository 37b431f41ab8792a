#include "tests/support/child_output.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <unistd.h>
#endif

#include "os/child_process.h"

namespace ZVK::Testing {

std::vector<std::string> ChildOutput::Values(const std::string& key) const {
  std::vector<std::string> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, key.size() + 1, key + "=") == 0)
      values.push_back(line.substr(key.size() + 1));
  }
  return values;
}

std::string ChildOutput::Value(const std::string& key) const {
  const auto values = Values(key);
  return values.empty() ? "<missing " + key + ">" : values.front();
}

std::string ExecutableDirectory() {
#if defined(_WIN32)
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer, n);
  path.resize(path.find_last_of(L"\\/") + 1);
  std::string narrow(path.size(), '\0');
  for (size_t i = 0; i < path.size(); ++i) narrow[i] = static_cast<char>(path[i]);
  return narrow;
#else
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  path.resize(path.find_last_of('/') + 1);
  return path;
#endif
}

namespace {
#if defined(_WIN32)
constexpr char kExeSuffix[] = ".exe";
#else
constexpr char kExeSuffix[] = "";
#endif
}  // namespace

std::string ProbePath() { return ExecutableDirectory() + "zvk_probe" + kExeSuffix; }
std::string InternalProbePath() {
  return ExecutableDirectory() + "zvk_probe_internal" + kExeSuffix;
}

std::string TempPath(const std::string& stem) {
  static std::atomic<unsigned> counter{0};
#if defined(_WIN32)
  wchar_t dir[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, dir);
  std::string base(n, '\0');
  for (DWORD i = 0; i < n; ++i) base[i] = static_cast<char>(dir[i]);
  const unsigned long pid = GetCurrentProcessId();
#else
  std::string base = "/tmp/";
  const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
  return base + stem + "-" + std::to_string(pid) + "-" + std::to_string(counter++);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

namespace {

ChildOutput Collect(std::unique_ptr<Os::ChildProcess> child, const std::string& outPath,
                    const std::string& errPath, std::string* stderrText, int timeoutMs) {
  ChildOutput output;
  if (!child->Wait(timeoutMs, &output.exitCode)) {
    child->Kill();
    child->Wait(-1, nullptr);
    output.exitCode = -1;
  }
  child.reset();
  output.text = ReadFile(outPath);
  if (stderrText != nullptr) *stderrText = ReadFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return output;
}

}  // namespace

ChildOutput RunProbe(const std::vector<std::string>& arguments, const std::string& program,
                     std::string* stderrText, int timeoutMs) {
  Os::ChildProcessOptions options;
  options.stdoutPath = TempPath("zvk-probe-out");
  options.stderrPath = TempPath("zvk-probe-err");
  std::uint32_t error = 0;
  auto child = Os::ChildProcess::Start(program, arguments, options, &error);
  if (!child) {
    ChildOutput failed;
    failed.text = "cannot start " + program + ": error " + std::to_string(error);
    return failed;
  }
  return Collect(std::move(child), options.stdoutPath, options.stderrPath, stderrText, timeoutMs);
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
