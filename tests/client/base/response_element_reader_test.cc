// Reading fields out of the host's answers.
#include "client/base/response_element_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace ZVK::Platform {
namespace {

// The text runs from the first exact opening tag to the first closing tag behind it, without
// matching pairs. "<A>out<A>in</A>rest</A>" therefore gives "out<A>in", and a closing tag ahead of
// the opening one is passed over. A missing element, an unclosed one and an empty one all give "",
// so a caller cannot tell them apart.
TEST(ResponseElementReaderTest, ElementTextIsFoundByExactTags) {
  struct Case {
    const char* what;
    const char* answer;
    const char* name;
    const char* text;
  } cases[] = {
      {"plain", "<R><A>x</A></R>", "A", "x"},
      {"empty element", "<A></A>", "A", ""},
      {"stray closing tag first", "junk</A> <A>found</A>", "A", "found"},
      {"no closing tag", "<A>open", "A", ""},
      {"first of two", "<A>1</A><A>2</A>", "A", "1"},
      {"nested in itself", "<A>out<A>in</A>rest</A>", "A", "out<A>in"},
      {"blank inside the tag", "<A >x</A >", "A", ""},
      {"case matters", "<a>x</a>", "A", ""},
      {"prefix name", "<Accounts><Account>1</Account></Accounts>", "Account", "1"},
      {"longer name", "<Accounts><Account>1</Account></Accounts>", "Accounts",
       "<Account>1</Account>"},
      {"nested elements come as text", "<P><K>a</K></P>", "P", "<K>a</K>"},
      {"missing", "<B>x</B>", "A", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetElementText(c.answer, c.name), c.text) << c.what;
}

TEST(ResponseElementReaderTest, AnswerEndsAtItsFirstNulByte) {
  // The array holds both elements, but the reader gets only a pointer and stops at the NUL between
  // them.
  const char answer[] = "<A>1</A>\0<B>2</B>";
  EXPECT_EQ(GetElementText(answer, "B"), "");
}

TEST(ResponseElementReaderTest, TypedReaders) {
  // Wraps each text in a "<V>" element, so that the typed readers are tested together with the
  // search for the tag.
  auto doc = [](const std::string& text) { return "<V>" + text + "</V>"; };
  // Only the exact word "true" counts; any other text, "1" and "TRUE" included, is false and not
  // an error.
  const std::pair<std::string, bool> bools[] = {{"true", true},   {"True", false}, {"TRUE", false},
                                                {" true", false}, {"1", false},    {"", false}};
  for (const auto& [text, value] : bools)
    EXPECT_EQ(ReadBool(doc(text).c_str(), "V"), value) << text;

  // The rules are those of ReadSigned64Decimal: trailing text is ignored and values out of range
  // clamp.
  const std::pair<std::string, std::int64_t> int64s[] = {{"  -42abc", -42},
                                                         {"abc", 0},
                                                         {"", 0},
                                                         {"99999999999999999999", INT64_MAX},
                                                         {"-99999999999999999999", INT64_MIN},
                                                         {"+7", 7}};
  for (const auto& [text, value] : int64s)
    EXPECT_EQ(ReadInt64(doc(text).c_str(), "V"), value) << text;

  // Here a value out of range gives 0, and "-1" gives 4294967295, as with ReadUnsigned32Decimal.
  const std::pair<std::string, std::uint32_t> uint32s[] = {{"4294967295", 4294967295u},
                                                           {"4294967296", 0},
                                                           {"-1", 4294967295u},
                                                           {" 7", 7},
                                                           {"x7", 0},
                                                           {"", 0},
                                                           {"12ab", 12},
                                                           {"-4294967295", 1},
                                                           {"99999999999", 0}};
  for (const auto& [text, value] : uint32s)
    EXPECT_EQ(ReadUInt32(doc(text).c_str(), "V"), value) << text;

  EXPECT_EQ(ReadString("<V>a b</V>", "V"), "a b");
  // A missing element reads as the empty text and so as 0, the same as an element that says 0.
  EXPECT_EQ(ReadInt64("<W>1</W>", "V"), 0);
}

}  // namespace
}  // namespace ZVK::Platform
