// The error texts of result codes: the fallback wording. The system's own
// messages are tested with each backend (tests/os/win32, tests/os/posix).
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

}  // namespace
}  // namespace ZVK::Testing
