// Win32 backend of the process command line: GetCommandLineW and
// CommandLineToArgvW.
#include "os/command_line.h"

#include <windows.h>
// shellapi.h needs the types of windows.h: keep it below, in a block of its own.
#include <shellapi.h>

namespace ZVK::Os {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t expected on Windows");

std::u16string GetProcessCommandLine() {
  const wchar_t* line = GetCommandLineW();
  return line == nullptr ? std::u16string()
                         : std::u16string(reinterpret_cast<const char16_t*>(line));
}

std::optional<std::vector<std::u16string>> SplitProcessCommandLine(
    const std::u16string& commandLine) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(reinterpret_cast<const wchar_t*>(commandLine.c_str()), &count);
  if (argv == nullptr) return std::nullopt;
  std::vector<std::u16string> arguments;
  arguments.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
  }
  LocalFree(argv);
  return arguments;
}

}  // namespace ZVK::Os
