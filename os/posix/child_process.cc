// POSIX backend of child processes: posix_spawn and waitpid.
#include "os/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "os/common/store.h"
#include "os/posix/posix_error.h"

extern char** environ;

namespace ZVK::Os {

struct ChildProcess::State {
  pid_t pid = -1;
  bool reaped = false;
  int exitCode = 0;

  // Collects the child's status; `block` waits for it.
  bool Reap(bool block) {
    if (reaped) return true;
    int status = 0;
    pid_t rc;
    do {
      rc = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc != pid) return false;
    reaped = true;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const ChildProcessOptions& options,
                                                  std::uint32_t* error) {
  std::vector<char*> argv;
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
  if (!options.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  }
  auto state = std::make_unique<State>();
  const int rc =
      ::posix_spawn(&state->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    Store(error, Posix::WindowsCodeFromErrno(rc));
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

ChildProcess::~ChildProcess() {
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
