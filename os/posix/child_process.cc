// POSIX backend of child processes: posix_spawn and waitpid, with the PATH
// search of a shell.
#include "os/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "os/common/store.h"
#include "os/posix/posix_error.h"
#include "os/system_error_codes.h"

// Runs a program as a child process and collects its exit code. Start resolves the name through
// FindProgram, spawns the file and keeps the pid in a State that Wait, Kill and the destructor
// share. Reap alone calls waitpid, and its reaped flag tells the others that the pid is no longer
// theirs. State has no lock.
extern char** environ;

namespace ZVK::Os {
namespace {

// The search path when PATH is not set: the system's default.
std::string DefaultSearchPath() {
  // The length counts the final NUL: "/bin:/usr/bin" gives 14, and the resize cuts the string back
  // to 13.
  const size_t length = confstr(_CS_PATH, nullptr, 0);
  if (length == 0) return "/bin:/usr/bin";
  std::string path(length, '\0');
  confstr(_CS_PATH, path.data(), length);
  path.resize(length - 1);
  return path;
}

}  // namespace

std::string FindProgram(const std::string& program, std::uint32_t* error) {
  // A name with a slash is a path and skips the search; a bad one fails only at the spawn.
  if (program.find('/') != std::string::npos) return program;
  if (program.empty()) {
    Store(error, kErrorFileNotFound);
    return std::string();
  }
  const char* variable = std::getenv("PATH");
  const std::string path = variable != nullptr ? variable : DefaultSearchPath();
  bool foundUnrunnable = false;
  for (size_t begin = 0;;) {
    // "/a::/b" gives "/a", then an empty entry that means the current directory, then "/b".
    // Without a further colon, min makes the end of the string the end of the entry.
    const size_t end = std::min(path.find(':', begin), path.size());
    const std::string directory = path.substr(begin, end - begin);
    const std::string candidate = (directory.empty() ? "." : directory) + "/" + program;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      // The search goes on, since a later directory may hold a runnable file; the flag only
      // changes the final error.
      foundUnrunnable = true;
    }
    if (end == path.size()) break;
    begin = end + 1;
  }
  Store(error, foundUnrunnable ? kErrorAccessDenied : kErrorFileNotFound);
  return std::string();
}

struct ChildProcess::State {
  pid_t pid = -1;
  bool reaped = false;
  int exitCode = 0;

  // Collects the child's status; `block` waits for it.
  bool Reap(bool block) {
    // Once the child is collected, its pid may be given to a new process, so waitpid must not run
    // again.
    if (reaped) return true;
    int status = 0;
    pid_t rc;
    do {
      rc = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    } while (rc < 0 && errno == EINTR);
    // With WNOHANG a child that still runs gives 0, not its pid.
    if (rc != pid) return false;
    reaped = true;
    // Death by a signal is reported as a shell does: SIGKILL, 9, gives 137.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const ChildProcessOptions& options,
                                                  std::uint32_t* error) {
  const std::string file = FindProgram(program, error);
  if (file.empty()) return nullptr;
  std::vector<char*> argv;
  // The child sees the name as given, not the path found. These pointers borrow the caller's
  // strings, which outlive the spawn.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (!options.stdoutPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.stdoutPath.c_str(), flags,
                                     0644);
  }
  if (!options.stderrPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.stderrPath.c_str(), flags,
                                     0644);
  }
  // Actions run in the order added, so relative output paths are opened before the directory
  // changes.
  if (!options.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  }
  // A signal that this process ignores (a tool ignores SIGPIPE) would stay
  // ignored in the child; the child gets the default action.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  auto state = std::make_unique<State>();
  const int rc =
      ::posix_spawn(&state->pid, file.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself. No ChildProcess exists yet on failure, so no
  // destructor runs that would signal an unset pid.
  if (rc != 0) {
    Store(error, Posix::WindowsCodeFromErrno(rc));
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

ChildProcess::~ChildProcess() {
  // A child still running is killed and then waited for, so that it does not stay behind as a
  // zombie.
  if (!state_->Reap(false)) {
    Kill();
    state_->Reap(true);
  }
}

bool ChildProcess::Wait(int timeoutMs, int* exitCode) {
  State& s = *state_;
  if (timeoutMs < 0) {
    s.Reap(true);
  } else {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Reap comes before the clock, so even a timeout of 0 collects a child that has ended. After a
    // timeout the child runs on and Wait may be called again.
    while (!s.Reap(false) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (!s.reaped) return false;
  Store(exitCode, s.exitCode);
  return true;
}

void ChildProcess::Kill() {
  if (!state_->reaped) ::kill(state_->pid, SIGKILL);
}

}  // namespace ZVK::Os
