// The command-line splitter, its inverse and the option reader.
//
// At start-up every case of the splitter's table of known command lines
// (the one the unit tests hold against CommandLineToArgvW) must split as the
// table says. Then, per input, read as UTF-16 code units:
// - the input as a command line: the split never fails and gives at least the
//   program name; joining the arguments and splitting again gives them back
//   (the program name without its quotes, which the joiner drops);
// - the input as an argument list (separated by U+0001): joining and splitting
//   gives the arguments back;
// - FindOptionValue on those arguments, for an option taken from them or
//   from the input, against the rule of the first match before the last
//   argument and the low 8 bits of each unit.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "client/base/command_line_option.h"
#include "fuzz/fuzz_check.h"
#include "os/command_line.h"
#include "tests/os/command_line_cases.h"

using namespace ZVK;

namespace {

using Arguments = std::vector<std::u16string>;

std::u16string WithoutQuotes(const std::u16string& text) {
  std::u16string bare;
  for (char16_t c : text) {
    if (c != u'"') bare += c;
  }
  return bare;
}

// Splitting what the joiner made gives back `arguments`, the program name
// without its quotes.
void CheckRoundTrip(const Arguments& arguments) {
  Arguments expected = arguments;
  expected[0] = WithoutQuotes(expected[0]);
  ZVK_FUZZ_CHECK(Os::SplitWindowsCommandLine(Os::JoinWindowsCommandLine(arguments)) == expected);
}

std::string ReferenceOptionValue(const std::u16string& option, const Arguments& arguments) {
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i].size() != option.size()) continue;
    bool same = true;
    for (size_t k = 0; k < option.size(); ++k) same = same && arguments[i][k] == option[k];
    if (!same) continue;
    std::string value;
    for (char16_t unit : arguments[i + 1]) value.push_back(static_cast<char>(unit % 256));
    return value;
  }
  return std::string();
}

void CheckOptionReader(const Arguments& arguments, const std::u16string& fromInput) {
  ZVK_FUZZ_CHECK(Platform::FindOptionValue(fromInput, arguments) ==
                 ReferenceOptionValue(fromInput, arguments));
  for (const std::u16string& option : arguments) {
    ZVK_FUZZ_CHECK(Platform::FindOptionValue(option, arguments) ==
                   ReferenceOptionValue(option, arguments));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const Testing::CommandLineCase& c : Testing::CommandLineCases()) {
    if (Os::SplitWindowsCommandLine(c.line) != c.arguments) {
      std::fprintf(stderr, "known case splits differently: %s\n", c.what);
      std::abort();
    }
  }
  for (const Arguments& arguments : Testing::RoundTripArgumentLists()) CheckRoundTrip(arguments);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2) {
    units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  // The splitter's text ends at its first NUL, as a C string does.
  const std::u16string line = units.substr(0, units.find(u'\0'));

  const Arguments split = Os::SplitWindowsCommandLine(units);
  ZVK_FUZZ_CHECK(!split.empty());
  ZVK_FUZZ_CHECK(Os::SplitWindowsCommandLine(line) == split);
  CheckRoundTrip(split);

  // The input as arguments: U+0001 separates them; a NUL cannot stand in a
  // command line, so it stands for a blank here.
  Arguments arguments(1);
  for (char16_t c : units) {
    if (c == 1) {
      arguments.emplace_back();
    } else {
      arguments.back() += c == 0 ? u' ' : c;
    }
  }
  CheckRoundTrip(arguments);
  CheckOptionReader(arguments, arguments.size() > 1 ? arguments[1] : line);
  CheckOptionReader(split, line);
  return 0;
}
