// Starting a program as a child process and waiting for it: what a platform
// host does when it launches a game, and what tests and tools use to start a
// real game process with a chosen command line.
//
// Thread rule: one ChildProcess is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZVK::Os {

struct ChildProcessOptions {
  // When not empty, the child's standard output or error goes to this file
  // (created or truncated); otherwise the child shares ours.
  std::string stdoutPath;
  std::string stderrPath;
  // When not empty, the child starts in this directory (UTF-8); otherwise in
  // ours. A directory that cannot be entered makes Start fail.
  std::string workingDirectory;
};

// The file that a shell would start for the command `program`, or empty when
// there is none (*error then holds kErrorFileNotFound, or kErrorAccessDenied
// when only files that may not be run have that name).
//   Linux: a name holding '/' is used as it is; any other is looked for in
//   each directory of PATH in turn (an empty entry is the current
//   directory), and the first executable regular file of that name wins.
//   Windows: a name holding '\\', '/' or ':' is used as it is; any other
//   is looked for in the current directory and then in each directory of
//   PATH. In each place the name itself is tried when it has an extension,
//   then the name with each extension of PATHEXT (".COM;.EXE;.BAT;.CMD"
//   when unset); the first file that exists wins.
std::string FindProgram(const std::string& program, std::uint32_t* error);

class ChildProcess {
 public:
  // Starts `program` with `arguments` (UTF-8; argument 0, the program name,
  // is `program` itself and is not part of `arguments`). On Windows the
  // arguments are joined into one command line by JoinWindowsCommandLine, so
  // the child's CommandLineToArgvW gives them back unchanged. On failure
  // returns null and stores a Windows system error code in *error.
  //
  // A `program` without a directory is looked for as a shell looks for a
  // command (FindProgram). The child starts with the default action of every
  // signal that its parent may have ignored for itself (SIGPIPE on Linux).
  static std::unique_ptr<ChildProcess> Start(const std::string& program,
                                             const std::vector<std::string>& arguments,
                                             const ChildProcessOptions& options,
                                             std::uint32_t* error);

  // Kills the child if it still runs, then reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits up to `timeoutMs` (negative: no limit) for the child to end.
  // True when it ended; *exitCode then holds its exit status (a child killed
  // by a signal on Linux reports 128 + the signal number).
  bool Wait(int timeoutMs, int* exitCode);

  // Ends the child at once.
  void Kill();

 private:
  struct State;
  explicit ChildProcess(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace ZVK::Os
