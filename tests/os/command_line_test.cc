// The Windows command-line rules: our splitter and its inverse on every
// target, the real CommandLineToArgvW on Windows, and a real child process.
#include "os/command_line.h"

#include <gtest/gtest.h>

#include "os/unicode_text.h"
#include "tests/os/command_line_cases.h"
#include "tests/support/child_output.h"

namespace ZVK::Testing {
namespace {

// Runs the shared tables through the splitter and the joiner, then starts a real child to see what
// arrives in its argument list. Lists are compared through Show, which converts each argument to
// UTF-8 and puts it in brackets, so a failure prints readable text and empty arguments still
// count: {a, ""} shows as [a][] and {a} as [a].
std::string Show(const std::vector<std::u16string>& arguments) {
  std::string shown;
  for (const auto& argument : arguments) shown += "[" + Os::Utf8FromUtf16(argument) + "]";
  return shown;
}

TEST(CommandLineSplitTest, OurSplitterFollowsTheWindowsRules) {
  for (const CommandLineCase& c : CommandLineCases()) {
    EXPECT_EQ(Show(Os::SplitWindowsCommandLine(c.line)), Show(c.arguments)) << c.what;
  }
}

TEST(CommandLineSplitTest, PlatformSplitterGivesTheSameArguments) {
  // On Windows this is CommandLineToArgvW itself.
  for (const CommandLineCase& c : CommandLineCases()) {
    const auto split = Os::SplitProcessCommandLine(c.line);
    // The result is dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(split.has_value()) << c.what;
    EXPECT_EQ(Show(*split), Show(c.arguments)) << c.what;
  }
}

TEST(CommandLineSplitTest, JoinedArgumentsSplitBackUnchanged) {
  for (const auto& arguments : RoundTripArgumentLists()) {
    const std::u16string line = Os::JoinWindowsCommandLine(arguments);
    // The joined line goes into the failure message because the quoting itself is not checked,
    // only that it splits back to the same list.
    EXPECT_EQ(Show(Os::SplitWindowsCommandLine(line)), Show(arguments)) << Os::Utf8FromUtf16(line);
    const auto platform = Os::SplitProcessCommandLine(line);
    ASSERT_TRUE(platform.has_value());
    EXPECT_EQ(Show(*platform), Show(arguments)) << Os::Utf8FromUtf16(line);
  }
}

TEST(CommandLineSplitTest, ProgramNameQuotesAreDroppedWhenJoining) {
  // With true the text is quoted as a program name, where a quote cannot be escaped. The inner
  // quote is dropped and the blank then asks for outer quotes; an empty name still needs "" to
  // remain an argument.
  EXPECT_EQ(Os::QuoteWindowsArgument(u"a\"b c", true), u"\"ab c\"");
  EXPECT_EQ(Os::QuoteWindowsArgument(u"", true), u"\"\"");
  EXPECT_EQ(Os::QuoteWindowsArgument(u"plain", true), u"plain");
}

TEST(ProcessCommandLineTest, ChildSeesTheArgumentsItWasStartedWith) {
  // Each value breaks differently if quoting fails: the blank and the tab would split, the empty
  // one would vanish, and the last is the UTF-8 form of U+0141, which has to survive conversion.
  const std::vector<std::string> arguments = {"plain",         "with blank", "",        "quo\"te",
                                              "back\\slash\\", "tab\there",  "\xC5\x81"};
  std::vector<std::string> probe{"--mode", "args"};
  probe.insert(probe.end(), arguments.begin(), arguments.end());
  const ChildOutput output = RunProbe(probe);
  ASSERT_EQ(output.exitCode, 0) << output.text;
  // The child reports its whole argument list, so its own path and the mode options come before
  // the values under test.
  std::vector<std::string> expected{ProbePath(), "--mode", "args"};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(output.Values("arg"), expected);
}

}  // namespace
}  // namespace ZVK::Testing
