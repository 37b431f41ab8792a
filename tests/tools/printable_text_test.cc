// Bytes from outside shown safely: one line, nothing a terminal would obey,
// and different bytes never shown alike; and the caret under a position.
#include "tools/common/printable_text.h"

#include <gtest/gtest.h>

namespace ZVK::Tools {
namespace {

TEST(PrintableTextTest, ControlBytesAndBrokenUtf8AreEscapedTheRestStays) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"plain text, 100%", "plain text, 100%"},
      {"a\\b", "a\\\\b"},  // so that an escape in the text cannot pass for ours
      {"line\nbreak\r\ttab", "line\\nbreak\\r\\ttab"},
      {"\x1B[2J\x1B]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},  // clear screen, set title
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7F", "del\\x7F"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE"},
      {"c1 \xC2\x9B", "c1 \\xC2\\x9B"},              // U+009B, a terminal's one-byte CSI
      {"\xC3(", "\\xC3("},                           // a lead byte without its continuation
      {"\xC0\xAF", "\\xC0\\xAF"},                    // an overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\xE2\x82", "\\xE2\\x82"},                    // cut short at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintableText(c.bytes), c.shown) << c.shown;
    EXPECT_EQ(IsPrintableText(c.bytes), c.bytes == c.shown) << c.shown;
  }
}

TEST(PrintableTextTest, AFieldIsQuotedOnlyWhenItMustBe) {
  struct Case {
    std::string bytes;
    std::string field;
  };
  const Case cases[] = {
      {"/games/save 1.dat", "/games/save 1.dat"},
      {"C:\\Games\\save.dat", "C:\\Games\\save.dat"},  // backslashes alone stay readable
      {"/a/\"b\"", "/a/\"b\""},                        // a quote inside, not at the start
      {"\"b\"", "\"\\\"b\\\"\""},                      // a quote at the start is quoted
      {"two\nlines", "\"two\\nlines\""},
      {"caf\xE9", "\"caf\\xE9\""},
      {"back\\slash\tand tab", "\"back\\\\slash\\tand tab\""},  // quoted: every escape is ours
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LineField(c.bytes), c.field) << c.field;
}

TEST(PrintableTextTest, TheCaretStandsUnderTheCharacterAtTheOffset) {
  struct Case {
    std::string text;
    std::size_t offset;
    std::string lines;
  };
  const std::string longLine = std::string(100, 'a') + "X" + std::string(100, 'b');
  const Case cases[] = {
      {"first\nsecond line\nthird", 13, "second line\n       ^\n"},
      {"first\nsecond", 6, "second\n^\n"},
      {"one line", 100, "one line\n        ^\n"},  // past the end: behind the last character
      {"ends\n", 5, "\n^\n"},                      // behind a final line feed
      {"\xC3\xA9\xC3\xA9x", 4, "\xC3\xA9\xC3\xA9x\n  ^\n"},  // characters, not bytes
      {"\x1B\x1Bx", 2, "\\x1B\\x1Bx\n        ^\n"},          // escapes are as wide as shown
      {longLine, 100,
       "..." + std::string(60, 'a') + "X" + std::string(19, 'b') + "...\n" + std::string(63, ' ') +
           "^\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(LineWithCaret(c.text, c.offset), c.lines) << c.lines;
}

}  // namespace
}  // namespace ZVK::Tools
