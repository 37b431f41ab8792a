// The one rule by which every export hands text to the game.
#include "client/exports/copy_out_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ZVK::Platform {
namespace {

// Copies "abcde" into a six-byte buffer filled with '?', so that untouched bytes show. The result
// is the full length, 5, whatever was written, which lets a caller detect a short buffer. With
// size 5, four letters and a NUL are written and the sixth byte stays '?'.
TEST(CopyOutTextTest, ConventionForEveryBufferSize) {
  struct Case {
    const char* what;
    bool nullBuffer;
    size_t size;
    std::string written;  // "?" marks bytes left untouched
  } cases[] = {
      {"null buffer asks for the length", true, 10, ""},
      {"size 0 writes nothing", false, 0, "??????"},
      {"size below the length writes nothing", false, 3, "??????"},
      {"size equal to the length loses the last byte", false, 5, std::string("abcd\0?", 6)},
      {"size one more gets it all", false, 6, std::string("abcde\0", 6)},
      {"larger size", false, 6, std::string("abcde\0", 6)},
  };
  for (const Case& c : cases) {
    std::string buffer(6, '?');
    EXPECT_EQ(CopyOutText("abcde", c.nullBuffer ? nullptr : buffer.data(), c.size), 5u) << c.what;
    if (!c.nullBuffer) {
      EXPECT_EQ(buffer, c.written) << c.what;
    }
  }
  std::string buffer(8, '?');
  // The result counts all 5 bytes, although the copy ends after "ab".
  EXPECT_EQ(CopyOutText(std::string("ab\0cd", 5), buffer.data(), 8), 5u);
  EXPECT_EQ(buffer.substr(0, 3), std::string("ab\0", 3)) << "copying stops at an inner NUL";
}

}  // namespace
}  // namespace ZVK::Platform
