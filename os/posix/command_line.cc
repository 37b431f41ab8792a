// POSIX backend of the process command line: the process's own arguments,
// read from /proc/self/cmdline and joined into a Windows command line.
#include "os/command_line.h"

#include <fstream>
#include <iterator>

#include "os/unicode_text.h"

namespace ZVK::Os {

std::u16string GetProcessCommandLine() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::u16string> arguments;
  size_t start = 0;
  while (start < raw.size()) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    arguments.push_back(Utf16FromUtf8(raw.substr(start, end - start)));
    start = end + 1;
  }
  return JoinWindowsCommandLine(arguments);
}

std::optional<std::vector<std::u16string>> SplitProcessCommandLine(
    const std::u16string& commandLine) {
  return SplitWindowsCommandLine(commandLine);
}

}  // namespace ZVK::Os
