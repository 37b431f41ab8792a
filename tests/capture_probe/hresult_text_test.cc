// The error texts of result codes: the fallback wording, and the system's
// messages where there are any.
#include "os/hresult_text.h"

#include <gtest/gtest.h>

namespace ZVK::Testing {
namespace {

TEST(HResultTextTest, FallbackWording) {
  const struct {
    std::uint32_t code;
    const char* text;
  } cases[] = {
      {0x887A0004u, "Unknown error 0x887A0004"},
      {0x80004001u, "Unknown error 0x80004001"},
      {0x00000000u, "Unknown error 0x0"},
      {0x00040201u, "Unknown error 0x40201"},     // not a failure of FACILITY_ITF
      {0x80040200u, "Unknown error 0x80040200"},  // below the IDispatch range
      {0x80040201u, "IDispatch error #1"},
      {0x80040205u, "IDispatch error #5"},
      {0x8004FFFFu, "IDispatch error #65023"},
      {0xFFFFFFFFu, "Unknown error 0xFFFFFFFF"},
  };
  for (const auto& c : cases) {
    const std::string text = Os::HResultFallbackText(static_cast<std::int32_t>(c.code));
    EXPECT_EQ(text, c.text);
    EXPECT_LE(text.size(), 31u);
  }
}

#if defined(_WIN32)
TEST(HResultTextTest, SystemMessageLosesItsLineBreak) {
  for (const std::uint32_t code : {0x80004001u, 0x80070057u, 0x8007000Eu}) {
    const std::string text = Os::HResultText(static_cast<std::int32_t>(code));
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text, Os::HResultFallbackText(static_cast<std::int32_t>(code))) << "a system text";
    EXPECT_NE(text.back(), '\n') << text;
    EXPECT_NE(text.back(), '\r') << text;
  }
}

TEST(HResultTextTest, CodesWithoutSystemMessageGetTheFallback) {
  // A customer code and a high FACILITY_ITF code: no system knows them.
  EXPECT_EQ(Os::HResultText(static_cast<std::int32_t>(0xA0DE0001u)), "Unknown error 0xA0DE0001");
  EXPECT_EQ(Os::HResultText(static_cast<std::int32_t>(0x8004FFF0u)), "IDispatch error #65008");
}
#else
TEST(HResultTextTest, LinuxHasNoSystemMessages) {
  for (const std::uint32_t code : {0x80004001u, 0x80070057u, 0x887A0004u, 0x80040203u}) {
    EXPECT_EQ(Os::HResultText(static_cast<std::int32_t>(code)),
              Os::HResultFallbackText(static_cast<std::int32_t>(code)));
  }
}
#endif

}  // namespace
}  // namespace ZVK::Testing
