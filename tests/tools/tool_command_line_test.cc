// The three tools share one command line: --help on standard output with
// exit status 0, --version as "TOOL 1.0.0", and a parse error as
// "TOOL: what (see --help)" on standard error with exit status 2.
#include <gtest/gtest.h>

#include "os/process_info.h"
#include "tests/support/child_output.h"
#include "version/zvk_platform_version.h"

namespace ZVK::Testing {
namespace {

TEST(ToolCommandLineTest, HelpVersionAndParseErrorsAreTheSameInEveryTool) {
  for (const std::string tool : {"zvk_host", "chunk-scan", "zvk_capture_probe_check"}) {
    const std::string program = Os::ExecutableDirectory() + Os::ProgramFileName(tool);
    std::string errors;
    const ChildOutput help = RunProbe({"--help"}, program, &errors);
    EXPECT_EQ(help.exitCode, 0) << tool;
    EXPECT_NE(help.text.find("Usage: " + tool), std::string::npos) << tool << help.text;
    EXPECT_NE(help.text.find("Exit status"), std::string::npos) << tool << help.text;
    EXPECT_EQ(errors, "") << tool;

    const ChildOutput version = RunProbe({"--version"}, program, &errors);
    EXPECT_EQ(version.exitCode, 0) << tool;
    EXPECT_EQ(version.text.substr(0, version.text.find_first_of("\r\n")),
              tool + " " + ZVK_PLATFORM_VERSION_STRING);

    const ChildOutput wrong = RunProbe({"--no-such-option", "a", "b"}, program, &errors);
    EXPECT_EQ(wrong.exitCode, 2) << tool;
    EXPECT_EQ(wrong.text, "") << tool;
    EXPECT_EQ(errors.rfind(tool + ": ", 0), 0u) << errors;
    EXPECT_NE(errors.find("--no-such-option"), std::string::npos) << errors;
    EXPECT_NE(errors.find(" (see --help)"), std::string::npos) << errors;
  }
}

}  // namespace
}  // namespace ZVK::Testing
