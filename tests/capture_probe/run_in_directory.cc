#include "tests/capture_probe/run_in_directory.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "os/child_process.h"

namespace ZVK::Testing {

TemporaryDirectory::TemporaryDirectory() {
  std::filesystem::path path;
  do {
    path = TempPath("zvk-capture");  // a name that is not taken yet
  } while (!std::filesystem::create_directories(path));
  path_ = (path / "").string();
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TemporaryDirectory::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

std::string BuildProgram(const std::string& name) {
#if defined(_WIN32)
  return ExecutableDirectory() + name + ".exe";
#else
  return ExecutableDirectory() + name;
#endif
}

ChildOutput RunInDirectory(const std::string& directory, const std::string& program,
                           const std::vector<std::string>& arguments) {
  Os::ChildProcessOptions options;
  options.stdoutPath = TempPath("zvk-capture-out");
  options.workingDirectory = directory;
  std::uint32_t error = 0;
  auto child = Os::ChildProcess::Start(program, arguments, options, &error);
  ChildOutput output;
  if (!child) {
    output.text = "cannot start " + program + ": error " + std::to_string(error);
    return output;
  }
  if (!child->Wait(60000, &output.exitCode)) {
    child->Kill();
    child->Wait(-1, nullptr);
    output.exitCode = -1;
  }
  child.reset();
  output.text = ReadFile(options.stdoutPath);
  std::remove(options.stdoutPath.c_str());
  return output;
}

}  // namespace ZVK::Testing
