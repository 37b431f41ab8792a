// What only a fresh process shows: the log file is created at the process's
// first failure (truncating an old one), appended to afterwards, never touched
// by probes without a failure, and retried after it could not be created.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "os/hresult_text.h"
#include "os/text_line_break.h"
#include "tests/capture_probe/log_lines.h"
#include "tests/capture_probe/run_in_directory.h"
#include "tests/support/child_output.h"

namespace ZVK::Testing {
namespace {

constexpr char kLogFile[] = "ZVCaptureWrapper.txt";

ChildOutput Scenario(const TemporaryDirectory& directory,
                     const std::vector<std::string>& commands) {
  return RunInDirectory(directory.path(), BuildProgram("capture_probe_scenario"), commands);
}

std::string Line(const std::string& message, std::uint32_t code) {
  return "[ERROR]: " + message + ": " + Os::HResultText(static_cast<std::int32_t>(code));
}

std::vector<std::string> WithoutStamps(const std::vector<std::string>& lines) {
  std::vector<std::string> rest;
  for (const std::string& line : lines) {
    EXPECT_TRUE(StartsWithTimeStamp(line)) << line;
    rest.push_back(AfterTimeStamp(line));
  }
  return rest;
}

TEST(ProbeProcessTest, FirstFailureTruncatesTheOldLogAndLaterFailuresAppend) {
  TemporaryDirectory directory;
  std::ofstream(directory.path() + kLogFile) << "line of an earlier process\n";
  const ChildOutput out =
      Scenario(directory, {"probe", "none", "0", "show",             // success: the old file stays
                           "probe", "adapters", "887A0002", "show",  // no adapter: still untouched
                           "probe", "texture", "8007000E", "show",   // first failure: truncated
                           "probe", "duplicate", "80004001", "show"});  // appended
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_EQ(out.Values("answer"), (std::vector<std::string>{"1", "0", "0", "0"}));
  EXPECT_EQ(out.Values("log_lines"), (std::vector<std::string>{"1", "1", "1", "2"}));
  const std::vector<std::string> lines = out.Values("log_line");
  ASSERT_EQ(lines.size(), 5u) << out.text;
  EXPECT_EQ(lines[0], "line of an earlier process");
  EXPECT_EQ(lines[1], "line of an earlier process");
  EXPECT_EQ(WithoutStamps({lines[2]}),
            (std::vector<std::string>{Line("Create texture failed", 0x8007000E)}));
  EXPECT_EQ(WithoutStamps({lines[3], lines[4]}),
            (std::vector<std::string>{Line("Create texture failed", 0x8007000E),
                                      Line("Duplicate output failed", 0x80004001)}));
  // Text mode: the platform's line break.
  const std::string lineBreak = Os::TextLineBreak();
  const std::string bytes = ReadFile(directory.path() + kLogFile);
  EXPECT_EQ(bytes, lines[3] + lineBreak + lines[4] + lineBreak);
}

TEST(ProbeProcessTest, ProbesWithoutAFailedStepCreateNoLogFile) {
  TemporaryDirectory directory;
  const ChildOutput out = Scenario(
      directory, {"probe", "adapters", "887A0002", "probe", "adapters", "0", "probe", "outputs",
                  "887A0002", "probe", "outputs", "0", "probe", "none", "0", "probe", "none", "0"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_EQ(out.Values("answer"), (std::vector<std::string>{"0", "0", "0", "0", "1", "1"}));
  EXPECT_TRUE(directory.entries().empty());
}

TEST(ProbeProcessTest, LogThatCannotBeCreatedIsRetriedAtTheNextFailure) {
  // A directory in the place of the log file: no process can open that name
  // as a file, not even one running as root, for which a read-only directory
  // would still be writable.
  TemporaryDirectory directory;
  std::filesystem::create_directory(directory.path() + kLogFile);
  const ChildOutput out = Scenario(
      directory,
      {"probe", "device", "80070057",  // the line is lost, the answer still false
       "instance", "instance",         // every attempt fails again
       "remove", kLogFile, "probe", "device", "80070057",  // the next failure creates the log
       "show"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_EQ(out.Values("answer"), (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(out.Values("instance_error"),
            (std::vector<std::string>{"Initialization is failed", "Initialization is failed"}));
  EXPECT_TRUE(out.Values("instance").empty());
  EXPECT_EQ(out.Value("removed"), "1");
  EXPECT_EQ(WithoutStamps(out.Values("log_line")),
            (std::vector<std::string>{Line("Create device failed", 0x80070057)}));
}

}  // namespace
}  // namespace ZVK::Testing
