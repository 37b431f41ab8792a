// Windows: the shipped library on the system's DXGI and Direct3D 11 without a
// display, through the command for people run in a directory of its own.
// Under Wine the factory cannot be created then. CMake starts this program
// with DISPLAY unset.
#include <gtest/gtest.h>

#include <cstdlib>

#include "os/graphics.h"
#include "os/hresult_text.h"
#include "tests/capture_probe/capture_probe_check_run.h"
#include "tests/capture_probe/log_lines.h"

namespace ZVK::Testing {
namespace {

TEST(CaptureProbeCheckTest, WithoutADisplayTheFactoryCannotBeCreated) {
  ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "this test needs DISPLAY unset";
  // The log of an earlier run gives way to this run's.
  const CheckRun run = RunCaptureProbeCheck({"ZVCaptureWrapper.txt"});
  EXPECT_EQ(run.output.exitCode, 1) << run.output.text;
  ASSERT_EQ(run.logLines.size(), 1u) << run.output.text;
  EXPECT_TRUE(StartsWithTimeStamp(run.logLines[0])) << run.logLines[0];
  EXPECT_EQ(
      AfterTimeStamp(run.logLines[0]),
      "[ERROR]: Factory creation failed: " + Os::HResultText(Os::Graphics::kDxgiErrorUnsupported));
  EXPECT_EQ(SplitLogLines(run.output.text),
            (std::vector<std::string>{"Desktop duplication does not work.",
                                      "ZVCaptureWrapper.txt:", run.logLines[0]}));
}

}  // namespace
}  // namespace ZVK::Testing
