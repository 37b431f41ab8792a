// The probe's steps on a scripted graphics stack: which calls it makes with
// which arguments, what it logs for each failing step, and what it releases
// in which order.
#include "capture_probe/duplication_attempt.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "os/hresult_text.h"
#include "tests/capture_probe/process_log.h"
#include "tests/capture_probe/scripted_graphics_stack.h"

namespace ZVK::Testing {
namespace {

namespace Graphics = Os::Graphics;
using Graphics::HResult;

// Every object a probe can obtain, in the order it releases them: first what
// initialize() held (output as IDXGIOutput1, output, adapter as
// IDXGIAdapter2, adapter, factory), then what the attempt held (duplication,
// texture, context, device).
const std::vector<std::string> kReleaseOrder = {"output1", "output",  "adapter2",
                                                "adapter", "factory", "duplication",
                                                "texture", "context", "device"};

std::vector<std::string> InReleaseOrder(const std::vector<std::string>& obtained) {
  std::vector<std::string> expected;
  for (const std::string& name : kReleaseOrder) {
    if (std::find(obtained.begin(), obtained.end(), name) != obtained.end()) {
      expected.push_back(name);
    }
  }
  return expected;
}

// Runs the probe as the export does and checks that every reference it got
// went back exactly once, in the probe's order.
bool Probe(ScriptedGraphicsStack& stack) {
  const std::size_t obtainedBefore = stack.obtained().size();
  const std::size_t releasedBefore = stack.released().size();
  const bool answer = Platform::CanDuplicateOutput(stack);
  const std::vector<std::string> obtained(stack.obtained().begin() + obtainedBefore,
                                          stack.obtained().end());
  const std::vector<std::string> released(stack.released().begin() + releasedBefore,
                                          stack.released().end());
  EXPECT_EQ(released, InReleaseOrder(obtained));
  EXPECT_EQ(stack.heldReferences(), 0);
  return answer;
}

GraphicsScript Failing(GraphicsStep step, HResult failure) {
  GraphicsScript script;
  script.failingStep = step;
  script.failure = failure;
  return script;
}

struct LoggedFailure {
  GraphicsStep step;
  HResult failure;
  const char* message;
  std::size_t callsMade;  // the failing call included
};

TEST(DuplicationAttemptTest, EachFailingStepLogsItsLineAndStopsThere) {
  const LoggedFailure cases[] = {
      {GraphicsStep::kCreateFactory, Graphics::kDxgiErrorUnsupported, "Factory creation failed", 1},
      {GraphicsStep::kQueryAdapter2, Graphics::kNoInterface, "Query interface adapter failed", 3},
      {GraphicsStep::kQueryOutput1, Graphics::kNoInterface, "Query interface output failed", 5},
      {GraphicsStep::kGetDesc, static_cast<HResult>(0x887A0001u), "Output get desc failed", 6},
      {GraphicsStep::kCreateDevice, Graphics::kInvalidArgument, "Create device failed", 7},
      {GraphicsStep::kCreateTexture, Graphics::kOutOfMemory, "Create texture failed", 8},
      {GraphicsStep::kDuplicateOutput, Graphics::kNotImplemented, "Duplicate output failed", 9},
      // A code without a system message: the detail is the fallback text.
      {GraphicsStep::kDuplicateOutput, static_cast<HResult>(0x8004FFF0u), "Duplicate output failed",
       9},
  };
  const std::vector<std::string> allCalls = SuccessfulProbeCalls(1920, 1080);
  for (const LoggedFailure& c : cases) {
    SCOPED_TRACE(StepName(c.step));
    ScriptedGraphicsStack stack(Failing(c.step, c.failure));
    const LogWatch log;
    EXPECT_FALSE(Probe(stack));
    EXPECT_EQ(stack.calls(),
              std::vector<std::string>(allCalls.begin(), allCalls.begin() + c.callsMade));
    const std::vector<std::string> lines = log.NewLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(StartsWithTimeStamp(lines[0])) << lines[0];
    EXPECT_EQ(AfterTimeStamp(lines[0]),
              std::string("[ERROR]: ") + c.message + ": " + Os::HResultText(c.failure));
  }
}

TEST(DuplicationAttemptTest, MissingAdapterOrOutputAnswersFalseWithoutALine) {
  struct Missing {
    GraphicsStep step;
    HResult result;
    std::size_t callsMade;
  };
  const Missing cases[] = {
      {GraphicsStep::kEnumAdapters, Graphics::kDxgiErrorNotFound, 2},
      {GraphicsStep::kEnumAdapters, Graphics::kOk, 2},  // success, but no adapter
      {GraphicsStep::kEnumAdapters, static_cast<HResult>(0x80004005u), 2},
      {GraphicsStep::kEnumOutputs, Graphics::kDxgiErrorNotFound, 4},
      {GraphicsStep::kEnumOutputs, Graphics::kOk, 4},
      {GraphicsStep::kEnumOutputs, static_cast<HResult>(0x80004005u), 4},
  };
  const std::vector<std::string> allCalls = SuccessfulProbeCalls(1920, 1080);
  for (const Missing& c : cases) {
    SCOPED_TRACE(std::string(StepName(c.step)) + " " + Os::HResultFallbackText(c.result));
    ScriptedGraphicsStack stack(Failing(c.step, c.result));
    const LogWatch log;
    EXPECT_FALSE(Probe(stack));
    EXPECT_EQ(stack.calls(),
              std::vector<std::string>(allCalls.begin(), allCalls.begin() + c.callsMade));
    EXPECT_TRUE(log.NewLines().empty());
  }
}

TEST(DuplicationAttemptTest, SuccessMakesEveryCallWithItsArgumentsAndLogsNothing) {
  ScriptedGraphicsStack stack(GraphicsScript{});
  const LogWatch log;
  EXPECT_TRUE(Probe(stack));
  EXPECT_EQ(stack.calls(), SuccessfulProbeCalls(1920, 1080));
  EXPECT_EQ(stack.obtained(),
            (std::vector<std::string>{"factory", "adapter", "adapter2", "output", "output1",
                                      "device", "context", "texture", "duplication"}));
  EXPECT_TRUE(log.NewLines().empty());
}

TEST(DuplicationAttemptTest, TextureIsHalvedFromADesktopHeightOf1440) {
  struct Size {
    Graphics::DesktopRect desktop;
    std::uint32_t width;
    std::uint32_t height;
  };
  const Size cases[] = {
      {{0, 0, 2560, 1440}, 1280, 720},
      {{0, 0, 3840, 2160}, 1920, 1080},
      {{0, 0, 1920, 1080}, 1920, 1080},
      {{0, 0, 2560, 1439}, 2560, 1439},
      // Only the extent counts, not where the output lies on the desktop.
      {{-2560, 100, 0, 1540}, 1280, 720},
      {{1920, 0, 4481, 1441}, 1280, 720},  // odd sides round down
  };
  for (const Size& c : cases) {
    SCOPED_TRACE(std::to_string(c.desktop.right - c.desktop.left) + "x" +
                 std::to_string(c.desktop.bottom - c.desktop.top));
    GraphicsScript script;
    script.desktop = c.desktop;
    ScriptedGraphicsStack stack(script);
    EXPECT_TRUE(Probe(stack));
    EXPECT_EQ(stack.calls(), SuccessfulProbeCalls(c.width, c.height));
  }
}

TEST(DuplicationAttemptTest, EveryCallRepeatsEveryStep) {
  ScriptedGraphicsStack stack(GraphicsScript{});
  EXPECT_TRUE(Probe(stack));
  EXPECT_TRUE(Probe(stack));
  const std::vector<std::string> once = SuccessfulProbeCalls(1920, 1080);
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(stack.calls(), twice);

  ScriptedGraphicsStack failing(Failing(GraphicsStep::kCreateDevice, Graphics::kInvalidArgument));
  const LogWatch log;
  EXPECT_FALSE(Probe(failing));
  EXPECT_FALSE(Probe(failing));
  EXPECT_EQ(log.NewLines().size(), 2u);
}

TEST(DuplicationAttemptTest, AttemptHoldsDeviceObjectsUntilReleased) {
  ScriptedGraphicsStack stack(GraphicsScript{});
  {
    Platform::DuplicationAttempt attempt(stack);
    EXPECT_TRUE(attempt.initialize());
    EXPECT_EQ(attempt.width(), 1920u);
    EXPECT_EQ(attempt.height(), 1080u);
    // The factory, adapter and output are gone; the device side is held.
    EXPECT_EQ(stack.released(),
              (std::vector<std::string>{"output1", "output", "adapter2", "adapter", "factory"}));
    EXPECT_EQ(stack.heldReferences(), 4);
  }
  // An attempt that goes without release() still gives everything back.
  EXPECT_EQ(stack.released(), InReleaseOrder(stack.obtained()));
  EXPECT_EQ(stack.heldReferences(), 0);
}

}  // namespace
}  // namespace ZVK::Testing
