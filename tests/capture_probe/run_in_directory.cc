/*
 * Gives a child process a working directory of its own and finds the program to run beside the
 * running executable.
 */
#include "tests/capture_probe/run_in_directory.h"

#include <filesystem>
#include <system_error>

#include "os/child_process.h"
#include "os/process_info.h"

namespace ZVK::Testing {

TemporaryDirectory::TemporaryDirectory() {
  std::filesystem::path path;
  // create_directories returns false when the directory already exists, so a name in use leads to
  // another try.
  do {
    path = TempPath("zvk-capture");  // a name that is not taken yet
  } while (!std::filesystem::create_directories(path));
  // Joining with an empty name appends the separator, so callers can add a file name directly.
  path_ = (path / "").string();
}

TemporaryDirectory::~TemporaryDirectory() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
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
  return Os::ExecutableDirectory() + Os::ProgramFileName(name);
}

ChildOutput RunInDirectory(const std::string& directory, const std::string& program,
                           const std::vector<std::string>& arguments) {
  Os::ChildProcessOptions options;
  options.workingDirectory = directory;
  return RunChild(program, arguments, options, nullptr, 60000);
}

}  // namespace ZVK::Testing
