// Options that the platform's launcher puts on the game's command line for
// this library ("/pn", "/app_request_ids").
//
// Thread rule: keeps no state; may run on any thread at any time. Every call
// reads the process command line again (callers that read often keep what
// they read: the command line of a process does not change).
#pragma once

#include <string>
#include <vector>

namespace ZVK::Platform {

// An option's value: the command line's own UTF-16 text, and that text
// narrowed to bytes.
struct OptionValue {
  std::u16string wide;  // as the command line holds it
  std::string text;     // the low 8 bits of each UTF-16 code unit
};

// The argument right after the first argument that equals `option` exactly
// (same UTF-16 code units: case matters, no prefix matches), looked for from
// the program name up to the next-to-last argument; `text` is it converted
// to narrow text by taking the low 8 bits of each UTF-16 code unit. Empty
// when the option is absent, is the last argument, or the command line
// cannot be split.
OptionValue ReadCommandLineOption(const std::u16string& option);
std::string GetCommandLineOption(const std::u16string& option);

// The same rule applied to already split arguments.
OptionValue FindOption(const std::u16string& option, const std::vector<std::u16string>& arguments);
std::string FindOptionValue(const std::u16string& option,
                            const std::vector<std::u16string>& arguments);

}  // namespace ZVK::Platform
