// The logging export: the sink it installs takes the exports' own lines,
// and a null one silences them (the log's own rules are tested at the unit,
// tests/client/base/platform_log_test.cc).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/base/platform_log.h"
#include "client/zvk_platform.h"

namespace ZVK::Platform {
namespace {

std::vector<std::string> g_lines;

void ZVK_CALL KeepLine(const char* tag, const char* message) {
  g_lines.push_back(std::string(tag) + "|" + message);
}

TEST(LoggingExportsTest, TheInstalledSinkTakesTheLinesAndANullSinkDropsThem) {
  g_lines.clear();
  ::testing::internal::CaptureStderr();
  zvk_SetPlatformLogFunc(&KeepLine);
  zvk_Message_GetType(nullptr);
  zvk_SetPlatformLogFunc(nullptr);
  zvk_Message_GetType(nullptr);
  zvk_SetPlatformLogFunc(&DefaultPlatformLogFunc);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(g_lines,
            std::vector<std::string>{
                "ZVK_Message|zvk_Message_GetType: got a null handle, returning a zero value"});
}

}  // namespace
}  // namespace ZVK::Platform
