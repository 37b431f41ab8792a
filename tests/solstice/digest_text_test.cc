// Digest texts: SHA-256 known answers and the text form of every byte value.
#include "solstice/digest_text.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

namespace ZVK::Testing {
namespace {

TEST(DigestTextTest, KnownDigests) {
  const struct {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const auto& c : cases) {
    const std::string bytes = c.bytes;
    EXPECT_EQ(
        Platform::DigestTextOf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        c.text)
        << '"' << c.bytes << '"';
  }
}

TEST(DigestTextTest, EveryByteValueIsTwoLowercaseDigitsHighNibbleFirst) {
  // Eight digests of 32 bytes hold the 256 byte values once each.
  for (int first = 0; first < 256; first += 32) {
    std::uint8_t digest[Platform::kDigestSize];
    std::string expected;
    for (int i = 0; i < 32; ++i) {
      digest[i] = static_cast<std::uint8_t>(first + i);
      std::ostringstream pair;
      pair << std::hex << std::setw(2) << std::setfill('0') << first + i;
      expected += pair.str();
    }
    EXPECT_EQ(std::string(Platform::FormatDigestText(digest).data()), expected) << first;
    char text[Platform::kDigestTextLength + 2];
    text[Platform::kDigestTextLength + 1] = 'x';  // past the zero byte: untouched
    Platform::WriteDigestText(digest, text);
    EXPECT_EQ(std::string(text), expected) << first;
    EXPECT_EQ(text[Platform::kDigestTextLength + 1], 'x') << first;
  }
}

}  // namespace
}  // namespace ZVK::Testing
