// Running a program of the build as a child process in a directory of its
// own, since the probe log lies in the working directory.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_output.h"

namespace ZVK::Testing {

// A fresh, empty directory in the temporary directory, removed with its
// content when the object goes.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  // With a trailing separator.
  const std::string& path() const { return path_; }
  // The names of the directory's entries.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

// The path of the build's program `name` (beside the test executable).
std::string BuildProgram(const std::string& name);

// Runs `program` with `arguments` in `directory` and collects its standard
// output; gives up after a minute (exit code -1).
ChildOutput RunInDirectory(const std::string& directory, const std::string& program,
                           const std::vector<std::string>& arguments);

}  // namespace ZVK::Testing
