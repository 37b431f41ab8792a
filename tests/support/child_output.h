// Running the test probe (a tiny game) as a real child process and reading
// what it printed: one "key=value" line per fact.
#pragma once

#include <string>
#include <vector>

#include "os/child_process.h"
#include "tools/platform_host/platform_host.h"

namespace ZVK::Testing {

struct ChildOutput {
  int exitCode = -1;  // -1 when the child did not end in time (it was killed)
  std::string text;   // everything it wrote to standard output

  // The values of every "key=value" line with this key, in order.
  std::vector<std::string> Values(const std::string& key) const;
  // The value of the first such line, or "<missing key>".
  std::string Value(const std::string& key) const;
};

// The probe that links the shipped client library, and the one built from
// the library's sources directly, which can also print internal state. Both
// lie beside the running test program (Os::ExecutableDirectory).
std::string ProbePath();
std::string InternalProbePath();

// A fresh path in the temporary directory.
std::string TempPath(const std::string& stem);

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Runs `program` with `arguments` and `options`, waits up to `timeoutMs` for
// it to end (then kills it) and collects its standard output, which goes to a
// fresh temporary file whatever options.stdoutPath said. When
// options.stderrPath is set, that file is read into *stderrText (when
// given). Both files are removed afterwards. A program that cannot start
// gives exit code -1 and a text that says why.
ChildOutput RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     Os::ChildProcessOptions options, std::string* stderrText, int timeoutMs);

// Runs `program` with `arguments` and collects its standard output (and
// error, into `stderrText` when given).
ChildOutput RunProbe(const std::vector<std::string>& arguments,
                     const std::string& program = ProbePath(), std::string* stderrText = nullptr,
                     int timeoutMs = 60000);

// Starts the probe through `host` (so it gets "/pn <pipe>" first), waits for
// it to end and collects its output.
ChildOutput RunProbeUnderHost(Host::PlatformHost& host, Host::GameLaunch launch,
                              int timeoutMs = 60000);

}  // namespace ZVK::Testing
