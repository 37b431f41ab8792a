/*
 * Looks up an option's value on the process command line. The reading functions fetch and split
 * it, then pass the arguments to FindOption, which alone holds the matching rule; the text-only
 * variants drop the wide form.
 */
#include "client/base/command_line_option.h"

#include "os/command_line.h"

namespace ZVK::Platform {

OptionValue FindOption(const std::u16string& option, const std::vector<std::u16string>& arguments) {
  OptionValue value;
  // Comparing i + 1 keeps arguments[i + 1] in range and, unlike size() - 1, does not wrap for an
  // empty list.
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != option) continue;
    value.wide = arguments[i + 1];
    value.text.reserve(value.wide.size());
    for (char16_t unit : value.wide) value.text += static_cast<char>(unit & 0xFF);
    return value;
  }
  return value;
}

std::string FindOptionValue(const std::u16string& option,
                            const std::vector<std::u16string>& arguments) {
  return FindOption(option, arguments).text;
}

OptionValue ReadCommandLineOption(const std::u16string& option) {
  const auto arguments = Os::SplitProcessCommandLine(Os::GetProcessCommandLine());
  if (!arguments) return OptionValue{};
  return FindOption(option, *arguments);
}

std::string GetCommandLineOption(const std::u16string& option) {
  return ReadCommandLineOption(option).text;
}

}  // namespace ZVK::Platform
