// The POSIX backend's HRESULT texts: Linux has no system messages for them,
// so every code gets the fallback wording.
#include <gtest/gtest.h>

#include <cstdint>

#include "os/hresult_text.h"

namespace ZVK::Testing {
namespace {

TEST(HResultTextPosixTest, LinuxHasNoSystemMessages) {
  for (const std::uint32_t code : {0x80004001u, 0x80070057u, 0x887A0004u, 0x80040203u}) {
    EXPECT_EQ(Os::HResultText(static_cast<std::int32_t>(code)),
              Os::HResultFallbackText(static_cast<std::int32_t>(code)));
  }
}

}  // namespace
}  // namespace ZVK::Testing
