// The logging export: a null sink silences the exports' own lines too.
#include <gtest/gtest.h>

#include "client/base/platform_log.h"
#include "client/zvk_platform.h"

namespace ZVK::Platform {
namespace {

TEST(LoggingExportsTest, NullSinkDropsEveryLine) {
  ::testing::internal::CaptureStderr();
  zvk_SetPlatformLogFunc(nullptr);
  PlatformLog(0, "ZVK_Message.cc", "dropped");
  zvk_Message_GetType(nullptr);
  zvk_SetPlatformLogFunc(&DefaultPlatformLogFunc);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace ZVK::Platform
