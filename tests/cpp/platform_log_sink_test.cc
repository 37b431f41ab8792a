// The library's log sink as a std::function: kept alive while installed,
// replaced from another thread while lines are logged without losing or
// doubling one, and never called once replaced or once its Platform is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/cpp/hosted_layer.h"
#include "zvk/platform.hpp"

namespace ZVK::Testing {
namespace {

[[maybe_unused]] LayerHost& g_host = LayerHost::Get();

// One line through the library: the message export logs a null handle.
void LogOneLine() { zvk_Message_GetType(nullptr); }

// A sink that counts its lines; the count outlives the sink.
struct CountingSink {
  std::shared_ptr<std::atomic<int>> lines = std::make_shared<std::atomic<int>>(0);
  zvk::LogSink Sink() const {
    return [lines = lines](std::string_view, std::string_view) { ++*lines; };
  }
};

TEST(PlatformLogSinkTest, LinesReachTheSinkWithTheirTagAndText) {
  zvk::Platform platform;
  std::vector<std::string> lines;
  platform.SetLogSink([&](std::string_view tag, std::string_view message) {
    lines.push_back(std::string(tag) + "|" + std::string(message));
  });
  LogOneLine();
  EXPECT_EQ(lines,
            std::vector<std::string>{
                "ZVK_Message|zvk_Message_GetType: got a null handle, returning a zero value"});
  platform.SetLogSink({});
  LogOneLine();
  EXPECT_EQ(lines.size(), 1u) << "an empty sink turns logging off";
}

TEST(PlatformLogSinkTest, ASinkThatThrowsLosesOnlyItsOwnLine) {
  zvk::Platform platform;
  int lines = 0;
  platform.SetLogSink([&](std::string_view, std::string_view) {
    if (++lines == 1) throw std::runtime_error("sink");
  });
  LogOneLine();
  LogOneLine();
  EXPECT_EQ(lines, 2);
}

// One thread logs, another replaces the sink again and again: every line
// reaches exactly one sink, and a replaced sink gets no line after its
// replacement returned. Destroying the Platform removes the last one the
// same way, while the logging goes on.
TEST(PlatformLogSinkTest, TheSinkReplacedFromAnotherThreadLosesNoLineAndIsNotCalledAfterwards) {
  constexpr int kSinks = 50;
  std::vector<CountingSink> sinks(kSinks);
  std::vector<int> countAtReplacement(kSinks, -1);
  std::atomic<bool> replaced{false};
  std::atomic<int> logged{0};
  {
    zvk::Platform platform;
    platform.SetLogSink(sinks[0].Sink());
    // The logging goes on from before the first replacement until after the
    // last one.
    std::thread logger([&] {
      while (!replaced || logged < 1000) {
        LogOneLine();
        ++logged;
      }
    });
    std::thread replacer([&] {
      while (logged == 0) std::this_thread::yield();
      for (int i = 1; i < kSinks; ++i) {
        platform.SetLogSink(sinks[static_cast<size_t>(i)].Sink());
        countAtReplacement[static_cast<size_t>(i - 1)] = *sinks[static_cast<size_t>(i - 1)].lines;
      }
      replaced = true;
    });
    replacer.join();
    logger.join();
    EXPECT_EQ(sinks.back().lines.use_count(), 2) << "the Platform keeps the installed sink";
  }
  EXPECT_EQ(sinks.back().lines.use_count(), 1) << "and destroys it with itself";
  countAtReplacement.back() = *sinks.back().lines;
  LogOneLine();

  int total = 0;
  for (int i = 0; i < kSinks; ++i) {
    const auto& sink = sinks[static_cast<size_t>(i)];
    total += *sink.lines;
    EXPECT_EQ(*sink.lines, countAtReplacement[static_cast<size_t>(i)]) << "sink " << i;
    EXPECT_EQ(sink.lines.use_count(), 1) << "sink " << i << " was destroyed";
  }
  EXPECT_EQ(total, logged.load()) << "every line reached exactly one sink";
  EXPECT_GT(*sinks.front().lines, 0);
}

TEST(PlatformLogSinkTest, APlatformLeavesAnotherPlatformsSinkAlone) {
  CountingSink kept;
  zvk::Platform owner;
  owner.SetLogSink(kept.Sink());
  { zvk::Platform other; }
  LogOneLine();
  EXPECT_EQ(*kept.lines, 1);
  owner.SetLogSink({});
}

}  // namespace
}  // namespace ZVK::Testing
