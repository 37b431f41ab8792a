// Windows: the shipped library on the system's DXGI and Direct3D 11 under
// Xvfb, through the command for people run in a directory of its own. Under
// Wine every step up to the duplication succeeds, and the duplication is not
// implemented. (Without a display: no_display_test.cc.)
//
// run_with_xvfb.py starts this program with DISPLAY set to a fresh Xvfb
// display (or ZVK_TEST_XVFB_ABSENT set when there is no Xvfb), in a Wine
// prefix of its own: the first program of a Wine session decides whether the
// session's desktop has a display, so no test without one may start it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "os/graphics.h"
#include "os/hresult_text.h"
#include "tests/capture_probe/capture_probe_check_run.h"
#include "tests/capture_probe/log_lines.h"

namespace ZVK::Testing {
namespace {

TEST(RealStackTest, UnderXvfbDuplicationIsNotImplemented) {
  if (const char* absent = std::getenv("ZVK_TEST_XVFB_ABSENT")) {
    GTEST_SKIP() << "no Xvfb on this machine (" << absent << "); install the package xvfb";
  }
  const char* display = std::getenv("DISPLAY");
  ASSERT_TRUE(display != nullptr && *display != '\0') << "run this test through run_with_xvfb.py";

  const CheckRun run = RunCaptureProbeCheck();
  EXPECT_EQ(run.output.exitCode, 1) << run.output.text;
  const std::string notImplemented = Os::HResultText(Os::Graphics::kNotImplemented);
  // The system's own text, without the line break it comes with.
  EXPECT_NE(notImplemented, Os::HResultFallbackText(Os::Graphics::kNotImplemented));
  ASSERT_FALSE(notImplemented.empty());
  EXPECT_NE(notImplemented.back(), '\n');
  EXPECT_NE(notImplemented.back(), '\r');
  ASSERT_EQ(run.logLines.size(), 1u) << run.output.text;
  EXPECT_TRUE(StartsWithTimeStamp(run.logLines[0])) << run.logLines[0];
  EXPECT_EQ(AfterTimeStamp(run.logLines[0]), "[ERROR]: Duplicate output failed: " + notImplemented);
  EXPECT_EQ(SplitLogLines(run.output.text),
            (std::vector<std::string>{"Desktop duplication does not work.",
                                      "ZVCaptureWrapper.txt:", run.logLines[0]}));
}

}  // namespace
}  // namespace ZVK::Testing
