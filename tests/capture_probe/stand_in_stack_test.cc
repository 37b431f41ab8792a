// Linux: the probe over the POSIX stand-in for DXGI, and the shipped library
// with the command for people, which see the stand-in without adapters.
#include <gtest/gtest.h>

#include "capture_probe/duplication_attempt.h"
#include "os/posix/graphics_stand_in.h"
#include "tests/capture_probe/capture_probe_check_run.h"
#include "tests/capture_probe/process_log.h"

namespace ZVK::Testing {
namespace {

namespace Graphics = Os::Graphics;
using Graphics::Posix::StandInAdapter;
using Graphics::Posix::StandInMachine;
using Graphics::Posix::StandInStack;

TEST(StandInStackTest, ProbeAnswersByTheMachineAndLeavesNoObjectBehind) {
  const struct {
    const char* what;
    StandInMachine machine;
    bool answer;
  } cases[] = {
      {"no adapter", {}, false},
      {"adapter without output", {{StandInAdapter{}}}, false},
      {"one output", {{StandInAdapter{{{0, 0, 2560, 1440}}}}}, true},
      {"larger than a texture may be", {{StandInAdapter{{{0, 0, 40000, 1000}}}}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StandInStack stack(c.machine);
    EXPECT_EQ(Platform::CanDuplicateOutput(stack), c.answer);
    EXPECT_EQ(stack.liveObjects(), 0);
  }
}

TEST(StandInStackTest, ObjectsLiveUntilTheirLastReference) {
  StandInStack stack(StandInMachine{{StandInAdapter{{{0, 0, 800, 600}}}}});
  Graphics::Factory2* factory = nullptr;
  ASSERT_EQ(stack.CreateDXGIFactory1(&factory), Graphics::kOk);
  Graphics::Adapter* adapter = nullptr;
  ASSERT_EQ(factory->EnumAdapters(0, &adapter), Graphics::kOk);
  Graphics::Adapter* none = adapter;
  EXPECT_EQ(factory->EnumAdapters(1, &none), Graphics::kDxgiErrorNotFound);
  EXPECT_EQ(none, nullptr);
  Graphics::Adapter2* adapter2 = nullptr;
  ASSERT_EQ(adapter->QueryInterface(&adapter2), Graphics::kOk);
  EXPECT_EQ(stack.liveObjects(), 2);  // the factory and the one adapter object
  EXPECT_EQ(adapter->Release(), 1u);
  EXPECT_EQ(stack.liveObjects(), 2);  // adapter 0 as IDXGIAdapter2 still holds it
  EXPECT_EQ(adapter2->Release(), 0u);
  EXPECT_EQ(factory->Release(), 0u);
  EXPECT_EQ(stack.liveObjects(), 0);
}

TEST(SystemStackTest, LinuxHasNoAdapterSoTheProbeSaysNoWithoutALine) {
  const LogWatch log;
  EXPECT_FALSE(Platform::CanDuplicateOutput(Graphics::SystemGraphicsStack()));
  EXPECT_TRUE(log.NewLines().empty());
}

TEST(CaptureProbeCheckTest, ReportsThatDuplicationDoesNotWorkAndLeavesNoLog) {
  // A log of an earlier run is not shown as this run's.
  const CheckRun run = RunCaptureProbeCheck({"ZVCaptureWrapper.txt"});
  EXPECT_EQ(run.output.exitCode, 1) << run.output.text;
  EXPECT_EQ(run.output.text,
            "Desktop duplication does not work.\n"
            "No step logged an error: there is no graphics adapter or no output, or "
            "ZVCaptureWrapper.txt could not be written here.\n");
  EXPECT_TRUE(run.entries.empty());
}

}  // namespace
}  // namespace ZVK::Testing
