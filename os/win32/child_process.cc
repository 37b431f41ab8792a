// Win32 backend of child processes: CreateProcessW with a command line that
// CommandLineToArgvW splits back into the given arguments, and the search of
// the command prompt for a program named without a directory.
#include "os/child_process.h"

#include <windows.h>

#include <string>
#include <vector>

#include "os/command_line.h"
#include "os/common/store.h"
#include "os/unicode_text.h"
#include "os/win32/wide_text.h"

namespace ZVK::Os {
namespace {

// An inheritable handle of a file opened for writing, or null.
HANDLE OpenInheritable(const std::string& path) {
  // TRUE marks the handle as inheritable; together with the TRUE that Start passes to
  // CreateProcessW, it lets the child write to the file.
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, TRUE};
  HANDLE handle = CreateFileW(Win32::WideFromUtf8(path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// The value of an environment variable, or empty.
std::wstring Environment(const wchar_t* name) {
  // This length counts the terminating null, while written does not: a value of 4 characters gives
  // 5 here and 4 below. If the variable grew between the calls, written is not below length and
  // the result is empty.
  const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
  if (length == 0) return std::wstring();
  std::wstring value(length, L'\0');
  const DWORD written = GetEnvironmentVariableW(name, value.data(), length);
  value.resize(written < length ? written : 0);
  return value;
}

// `list` split at ';', each part without surrounding quotes; empty parts
// are left out.
std::vector<std::wstring> SplitList(const std::wstring& list) {
  std::vector<std::wstring> parts;
  size_t begin = 0;
  while (begin <= list.size()) {
    size_t end = list.find(L';', begin);
    if (end == std::wstring::npos) end = list.size();
    std::wstring part = list.substr(begin, end - begin);
    if (part.size() >= 2 && part.front() == L'"' && part.back() == L'"') {
      part = part.substr(1, part.size() - 2);
    }
    // Tested after the quotes are removed, so a part of two quotes alone is dropped too.
    // FindProgram relies on this when it calls stem.back().
    if (!part.empty()) parts.push_back(part);
    begin = end + 1;
  }
  return parts;
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

// A name with a separator or colon is returned without a check, so a missing file shows only when
// CreateProcessW fails. Other names are sought in the current directory, then along PATH, and an
// earlier directory wins over an earlier extension. With a PATHEXT of .COM;.EXE, "tool" is tried
// as .\tool.COM, then .\tool.EXE, then in the next directory.
std::string FindProgram(const std::string& program, std::uint32_t* error) {
  if (program.find_first_of("\\/:") != std::string::npos) return program;
  if (program.empty()) {
    Store(error, static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
    return std::string();
  }
  const std::wstring name = Win32::WideFromUtf8(program);
  std::vector<std::wstring> directories{L"."};
  for (std::wstring& directory : SplitList(Environment(L"PATH"))) {
    directories.push_back(std::move(directory));
  }
  std::wstring extensionText = Environment(L"PATHEXT");
  if (extensionText.empty()) extensionText = L".COM;.EXE;.BAT;.CMD";
  const std::vector<std::wstring> extensions = SplitList(extensionText);
  const bool hasExtension = name.find(L'.') != std::wstring::npos;
  for (const std::wstring& directory : directories) {
    std::wstring stem = directory;
    if (stem.back() != L'\\' && stem.back() != L'/') stem += L'\\';
    stem += name;
    // A name with a dot anywhere is tried as it stands, then with each extension added, so "a.b"
    // can still find a.b.EXE.
    if (hasExtension && IsFile(stem)) return Win32::Utf8FromWide(stem);
    for (const std::wstring& extension : extensions) {
      if (IsFile(stem + extension)) return Win32::Utf8FromWide(stem + extension);
    }
  }
  Store(error, static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
  return std::string();
}

// Owns both handles that CreateProcessW fills in. They are null until a process has started, so a
// State dropped by a failed Start closes nothing.
struct ChildProcess::State {
  PROCESS_INFORMATION info{};
  ~State() {
    if (info.hThread != nullptr) CloseHandle(info.hThread);
    if (info.hProcess != nullptr) CloseHandle(info.hProcess);
  }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const ChildProcessOptions& options,
                                                  std::uint32_t* error) {
  const std::string file = FindProgram(program, error);
  if (file.empty()) return nullptr;
  // The child sees the program name as the caller gave it as its first argument, while
  // CreateProcessW gets the path that was found.
  std::vector<std::u16string> all{Utf16FromUtf8(program)};
  for (const std::string& argument : arguments) all.push_back(Utf16FromUtf8(argument));
  std::u16string line = JoinWindowsCommandLine(all);
  std::wstring mutableLine(line.begin(), line.end());

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  HANDLE out = nullptr;
  HANDLE err = nullptr;
  // STARTF_USESTDHANDLES applies to all three streams at once, so a stream that is not redirected
  // is filled with the parent's own handle.
  if (!options.stdoutPath.empty() || !options.stderrPath.empty()) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    out = options.stdoutPath.empty() ? nullptr : OpenInheritable(options.stdoutPath);
    err = options.stderrPath.empty() ? nullptr : OpenInheritable(options.stderrPath);
    startup.hStdOutput = out != nullptr ? out : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = err != nullptr ? err : GetStdHandle(STD_ERROR_HANDLE);
  }
  auto state = std::make_unique<State>();
  const std::wstring application = Win32::WideFromUtf8(file);
  const std::wstring directory = Win32::WideFromUtf8(options.workingDirectory);
  // ERROR_INTERNAL_ERROR is what Wine reports now and then when the new
  // process does not come up (seen under parallel test load); a later
  // attempt starts it. Other errors are final at once.
  constexpr int kAttempts = 3;
  BOOL ok = FALSE;
  DWORD lastError = 0;
  // Up to 3 attempts, with 50 ms before the second and the third, so at most about 100 ms are
  // added by the pauses.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) Sleep(50);
    mutableLine.assign(line.begin(), line.end());  // CreateProcessW may write to it
    ok = CreateProcessW(application.c_str(), mutableLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &state->info);
    // Taken at once, before the CloseHandle calls below can overwrite it.
    lastError = GetLastError();
    if (ok || lastError != ERROR_INTERNAL_ERROR) break;
  }
  // A started child has inherited its own copies, so the parent's handles are closed after success
  // and failure alike.
  if (out != nullptr) CloseHandle(out);
  if (err != nullptr) CloseHandle(err);
  if (!ok) {
    Store(error, lastError);
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

// The wait of 0 only asks whether the process has ended. TerminateProcess can return before the
// process is gone, so the second wait blocks until it is.
ChildProcess::~ChildProcess() {
  if (WaitForSingleObject(state_->info.hProcess, 0) != WAIT_OBJECT_0) {
    Kill();
    WaitForSingleObject(state_->info.hProcess, INFINITE);
  }
}

// A negative timeout waits without limit and 0 only polls. When the result is false, exitCode is
// left untouched: for a process still running, GetExitCodeProcess would give STILL_ACTIVE instead
// of a real exit code.
bool ChildProcess::Wait(int timeoutMs, int* exitCode) {
  const DWORD wait = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  if (WaitForSingleObject(state_->info.hProcess, wait) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(state_->info.hProcess, &code);
  Store(exitCode, code);
  return true;
}

// Requests the end without waiting for it. A child ended this way has the exit code 137, which a
// later Wait reports.
void ChildProcess::Kill() { TerminateProcess(state_->info.hProcess, 137); }

}  // namespace ZVK::Os
