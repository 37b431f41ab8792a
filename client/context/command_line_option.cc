/*
 * Finds an option's value by splitting the process command line afresh on each call and taking the
 * argument after the first exact match.
 */
#include "client/context/command_line_option.h"

#include "os/command_line.h"

namespace ZVK::Platform {

std::string FindOptionValue(const std::u16string& option,
                            const std::vector<std::u16string>& arguments) {
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != option) continue;
    std::string value;
    value.reserve(arguments[i + 1].size());
    // Only the low byte of each unit is kept, so U+0142 becomes 0x42, the same byte as "B".
    for (char16_t unit : arguments[i + 1]) value += static_cast<char>(unit & 0xFF);
    return value;
  }
  // An absent option and one whose value is empty look the same to the caller.
  return std::string();
}

std::string GetCommandLineOption(const std::u16string& option) {
  const auto arguments = Os::SplitProcessCommandLine(Os::GetProcessCommandLine());
  if (!arguments) return std::string();
  return FindOptionValue(option, *arguments);
}

}  // namespace ZVK::Platform
