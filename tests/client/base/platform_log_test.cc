// The log: tags, whole messages, the default sink and the null sink. This
// process never creates a context.
#include "client/base/platform_log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/context/context.h"
#include "tests/client/log_capture.h"

namespace ZVK::Platform {
namespace {

using Testing::LogCapture;

TEST(PlatformLogTest, TagIsTheBaseNameUpToItsFirstDot) {
  // Both slashes end a directory, and the first dot ends the tag, so "ZVK_Message.cc.in" loses
  // both endings. A path ending in a slash and a name starting with a dot leave an empty tag.
  const std::pair<const char*, const char*> cases[] = {
      {"ZVK_Message.cc", "ZVK_Message"},
      {"dir/sub\\ZVK_Message.cc.in", "ZVK_Message"},
      {"ZVK_Message", "ZVK_Message"},
      {"a/b/", ""},
      {".hidden", ""}};
  for (const auto& [file, tag] : cases) EXPECT_EQ(LogTagForSourceFile(file), tag) << file;
  // A longer name is cut to 127 characters.
  EXPECT_EQ(LogTagForSourceFile(std::string(200, 'x').c_str()).size(), 127u);
}

TEST(PlatformLogTest, LongMessagesReachTheSinkWhole) {
  LogCapture capture;
  // With its terminator, this text fills 512 bytes exactly, and the next one needs 601, so a
  // formatter with a fixed buffer of 512 bytes would cut only the second.
  const std::string m511(511, 'm');
  const std::string m600(600, 'n');
  PlatformLog(0, "x/ZVK_Message.cc", "%s", m511.c_str());
  PlatformLog(0, "x/ZVK_Message.cc", "%s", m600.c_str());
  PlatformLog(0, "x/ZVK_Message.cc", "%d-%s", 7, "ab");
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"[ZVK_Message] " + m511, "[ZVK_Message] " + m600,
                                      "[ZVK_Message] 7-ab"}));
}

TEST(PlatformLogTest, DefaultSinkWritesTheLineToStandardErrorWithoutAContext) {
  // With a context present, the test would not show that the default sink works without one, so it
  // stops here.
  ASSERT_FALSE(Context::Exists());
  ::testing::internal::CaptureStderr();
  PlatformLog(0, "ZVK_Message.cc", "abc");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ZVK_Message] abc\n");
}

TEST(PlatformLogTest, NullSinkDropsEveryLine) {
  ::testing::internal::CaptureStderr();
  SetPlatformLogSink(nullptr);
  PlatformLog(0, "ZVK_Message.cc", "dropped");
  // The sink stays in place until it is set again, so without this line later tests in the process
  // would log nothing.
  SetPlatformLogSink(&DefaultPlatformLogFunc);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace ZVK::Platform
