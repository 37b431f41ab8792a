// UTF-8 and UTF-16: both directions keep every code point, and the check for
// unpaired surrogates tells which UTF-16 texts survive the round trip.
#include "os/unicode_text.h"

#include <gtest/gtest.h>

namespace ZVK::Os {
namespace {

TEST(Utf16ConversionTest, KeepsEveryByteAndCodePoint) {
  EXPECT_EQ(Utf16FromUtf8("a\xC5\x81\xF0\x9F\x99\x82"),
            (std::u16string{u'a', 0x0141, 0xD83D, 0xDE42}));
  // Bytes that are not UTF-8 become code units of their own value.
  EXPECT_EQ(Utf16FromUtf8("\xFF"
                          "a\xC5"),
            (std::u16string{0xFF, u'a', 0xC5}));
  EXPECT_EQ(Utf8FromUtf16(std::u16string{u'a', 0x0141, 0xD83D, 0xDE42}),
            "a\xC5\x81\xF0\x9F\x99\x82");
}

TEST(Utf16ConversionTest, OnlyTextsWithoutUnpairedSurrogatesComeBackUnchanged) {
  struct Case {
    const char* what;
    std::u16string text;
    bool wellFormed;
  };
  const Case cases[] = {
      {"empty", u"", true},
      {"ASCII", u"zvk-pipe", true},
      {"Latin-1, Cyrillic and CJK", u"\u00e9t\u00e9\u00ff-\u0440\u044b\u0431\u0430-\u540d", true},
      {"a pair", std::u16string{u'a', 0xD83D, 0xDE42}, true},
      {"a high surrogate at the end", std::u16string{u'a', 0xD83D}, false},
      {"a low surrogate alone", std::u16string{0xDE42, u'a'}, false},
      {"two high surrogates", std::u16string{0xD83D, 0xD83D, 0xDE42}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWellFormedUtf16(c.text), c.wellFormed) << c.what;
    EXPECT_EQ(Utf16FromUtf8(Utf8FromUtf16(c.text)) == c.text, c.wellFormed) << c.what;
  }
}

}  // namespace
}  // namespace ZVK::Os
