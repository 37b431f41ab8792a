// Command lines and the arguments that CommandLineToArgvW gives for them.
// The same table runs against our splitter on every target and against the
// real one on Windows.
#pragma once

#include <string>
#include <vector>

namespace ZVK::Testing {

// Holds the shared test data for splitting and joining Windows command lines, as UTF-16 text. One
// table pairs a raw line with the arguments it must split into; the other lists arguments that are
// joined into a line and split again, so it needs no expected line. Each table is a function-local
// static, built on the first call and then handed out by const reference, so every file that
// includes this header reads the same vectors.
struct CommandLineCase {
  const char* what;
  // The line as the splitter receives it, after C++ has removed its own escapes: u"prog a\\\\\"b
  // c\"" is prog a\\"b c" with two real backslashes.
  std::u16string line;
  std::vector<std::u16string> arguments;
};

inline const std::vector<CommandLineCase>& CommandLineCases() {
  static const std::vector<CommandLineCase> cases = {
      {"plain words", u"prog a b c", {u"prog", u"a", u"b", u"c"}},
      {"quoted program path with a blank",
       u"\"C:\\Program Files\\game.exe\" /pn name",
       {u"C:\\Program Files\\game.exe", u"/pn", u"name"}},
      {"quoted program path ends at the next quote even after a backslash",
       u"\"C:\\dir\\\"x y",
       {u"C:\\dir\\", u"x", u"y"}},
      {"text right after a quoted program path is the next argument",
       u"\"a b\"c d",
       {u"a b", u"c", u"d"}},
      {"unquoted program path keeps its quotes", u"a\"b c", {u"a\"b", u"c"}},
      {"leading blank gives an empty program name", u"  prog a", {u"", u"prog", u"a"}},
      {"quoted argument keeps its blank", u"prog \"my pipe\" c", {u"prog", u"my pipe", u"c"}},
      {"tabs and runs of blanks separate", u"prog\t a  \t b", {u"prog", u"a", u"b"}},
      {"trailing blanks add nothing", u"prog a   ", {u"prog", u"a"}},
      {"program alone", u"prog", {u"prog"}},
      {"program and blanks", u"prog   ", {u"prog"}},
      {"empty quoted argument", u"prog \"\" x", {u"prog", u"", u"x"}},
      {"backslashes without a quote are literal", u"prog a\\\\b c\\", {u"prog", u"a\\\\b", u"c\\"}},
      {"one backslash before a quote escapes it", u"prog a\\\"b", {u"prog", u"a\"b"}},
      {"two backslashes before a quote give one and open a part",
       u"prog a\\\\\"b c\"",
       {u"prog", u"a\\b c"}},
      {"three backslashes before a quote give one and a quote",
       u"prog a\\\\\\\"b",
       {u"prog", u"a\\\"b"}},
      {"two backslashes before a closing quote", u"prog \"a\\\\\" b", {u"prog", u"a\\", u"b"}},
      {"two quotes inside a quoted part give a quote and close it",
       u"prog \"a\"\"b c\"",
       {u"prog", u"a\"b", u"c"}},
      {"three quotes give a literal quote", u"prog \"\"\"a\"\"\"", {u"prog", u"\"a\""}},
      {"unterminated quote runs to the end", u"prog \"open part", {u"prog", u"open part"}},
      {"quotes in the middle of a word", u"prog a\"b c\"d e", {u"prog", u"ab cd", u"e"}},
      {"options of the launcher",
       u"game.exe /pn zvk-pipe /app_request_ids 11,22,33",
       {u"game.exe", u"/pn", u"zvk-pipe", u"/app_request_ids", u"11,22,33"}},
      {"code units beyond 8 bits pass", u"prog \u0141\u00e9", {u"prog", u"\u0141\u00e9"}},
  };
  return cases;
}

// Arguments that a join must carry through a command line unchanged.
inline const std::vector<std::vector<std::u16string>>& RoundTripArgumentLists() {
  // The first element of each list holds no quote, because a program name cannot carry one through
  // a join. An argument with a blank and a final backslash is the hard case: it needs quotes
  // around it, and its last backslash must be doubled or it would escape the closing quote.
  static const std::vector<std::vector<std::u16string>> lists = {
      {u"prog", u"a", u"b"},
      {u"C:\\Program Files\\game.exe", u"/pn", u"pipe with blanks"},
      {u"prog", u"", u"x", u""},
      {u"prog", u"a\"b", u"\"", u"\"\"", u"\"\"\""},
      {u"prog", u"a\\", u"a\\\\", u"\\\"", u"a\\b\\\\c", u"tab\there"},
      {u"prog", u"ends with backslash and blank \\"},
      {u"prog", u"\u0141 and \u00e9"},
  };
  return lists;
}

}  // namespace ZVK::Testing
