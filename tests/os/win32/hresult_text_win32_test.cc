// The Win32 backend's HRESULT texts: the system's messages, without their
// line break, and the fallback where the system has none.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "os/hresult_text.h"

namespace ZVK::Testing {
namespace {

TEST(HResultTextWin32Test, SystemMessageLosesItsLineBreak) {
  for (const std::uint32_t code : {0x80004001u, 0x80070057u, 0x8007000Eu}) {
    const std::string text = Os::HResultText(static_cast<std::int32_t>(code));
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text, Os::HResultFallbackText(static_cast<std::int32_t>(code))) << "a system text";
    EXPECT_NE(text.back(), '\n') << text;
    EXPECT_NE(text.back(), '\r') << text;
  }
}

TEST(HResultTextWin32Test, CodesWithoutSystemMessageGetTheFallback) {
  // A customer code and a high FACILITY_ITF code: no system knows them.
  EXPECT_EQ(Os::HResultText(static_cast<std::int32_t>(0xA0DE0001u)), "Unknown error 0xA0DE0001");
  EXPECT_EQ(Os::HResultText(static_cast<std::int32_t>(0x8004FFF0u)), "IDispatch error #65008");
}

}  // namespace
}  // namespace ZVK::Testing
