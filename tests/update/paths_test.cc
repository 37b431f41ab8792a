// Manifest paths: each rule of the check, the sets, and the case folding.
#include <gtest/gtest.h>

#include "tools/zvk_update/update_paths.h"

namespace ZVK::Update {
namespace {

// Holds four path functions to tables of inputs and results. PathFault judges one path and gives
// an empty string for a valid one, PathSetFault judges paths that are valid alone but clash
// together, QuotedPath makes a path printable for messages, and FoldedPath gives the form in which
// paths differing only in case are equal. Characters outside ASCII are written as their UTF-8
// bytes.
TEST(UpdatePathsTest, EachRuleRefusesItsPathsAndKeepsOrdinaryOnes) {
  struct Case {
    std::string path;
    std::string fault;  // empty: valid
  };
  // The ordinary paths at the top guard against rules that refuse too much. C0 AF is '/' spelled
  // in two bytes instead of one, and ED A0 80 is the surrogate U+D800; UTF-8 forbids both. The
  // "csi" literal is split because the 2 after \x9B would otherwise be read as another digit of
  // the escape.
  const Case cases[] = {
      {"readme.txt", ""},
      {"data/levels/1.pak", ""},
      {"spaces are fine/und Umlaute \xC3\xA4", ""},
      {".hidden/.file", ""},
      {"", "an empty path"},
      {std::string(kMaxPathBytes + 1, 'a'), "a path longer than 4096 bytes"},
      {"bad\xC3", "not UTF-8"},
      {"overlong\xC0\xAF", "not UTF-8"},
      {"surrogate\xED\xA0\x80", "not UTF-8"},
      {"tab\tname", "a control character"},
      {"del\x7Fname", "a control character"},
      {"csi\xC2\x9B"
       "2J",
       "a control character"},  // U+009B, which some terminals obey
      {"/etc/passwd", "an absolute path"},
      {"a\\b", "a backslash, a separator on Windows"},
      {"C:/Windows", "a colon, a drive or stream on Windows"},
      {"file:stream", "a colon, a drive or stream on Windows"},
      {"a//b", "an empty component (\"//\" or a '/' at the end)"},
      {"folder/", "an empty component (\"//\" or a '/' at the end)"},
      {"./a", "a \".\" or \"..\" component"},
      {"a/../../b", "a \".\" or \"..\" component"},
      {"..", "a \".\" or \"..\" component"},
      {"name.", "a name that ends in '.' or ' ', which Windows drops"},
      {"dir /file", "a name that ends in '.' or ' ', which Windows drops"},
      {"game.pak.zvk-update-part",
       "a name that ends in \".zvk-update-part\", which the tool keeps for itself"},
  };
  for (const Case& c : cases) EXPECT_EQ(PathFault(c.path), c.fault) << c.path;
}

TEST(UpdatePathsTest, SetsRefuseTwinsCaseTwinsAndFilesThatAreFolders) {
  struct Case {
    std::vector<std::string> paths;
    std::string fault;
  };
  const Case cases[] = {
      {{"a", "b/c", "b/d"}, ""},
      {{"a", "a"}, "the path 'a' is listed twice"},
      {{"Data/Level.pak", "data/level.PAK"},
       "the paths 'Data/Level.pak' and 'data/level.PAK' differ only in case, which makes them one "
       "file on Windows"},
      // Latin-1, Greek and Cyrillic letters fold too.
      {{"\xC3\x84rger", "\xC3\xA4rger"}, "differ only in case"},
      {{"\xCE\xA3", "\xCF\x83"}, "differ only in case"},
      {{"\xD0\xAF", "\xD1\x8F"}, "differ only in case"},
      {{"x", "X/y"}, "'x' is a file, and a folder of 'X/y'"},
  };
  for (const Case& c : cases) {
    const std::string fault = PathSetFault(c.paths);
    if (c.fault.empty()) {
      EXPECT_EQ(fault, "") << c.paths[0];
    } else {
      // The cases may give just a part of the message, so it is searched for rather than compared.
      EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
  }
}

// Refused paths reach messages: whatever their bytes, a message is one line
// that no terminal takes as a command.
TEST(UpdatePathsTest, QuotedPathsArePrintableAndCut) {
  // The limit is 200 bytes, not characters: 199 letters and a two-byte character make 201, and the
  // cut keeps the character's first byte, shown as \xC3.
  const struct {
    std::string path, quoted;
  } cases[] = {
      {"data/level.pak", "'data/level.pak'"},
      {"esc\x1B]0;title\x07", "'esc\\x1B]0;title\\x07'"},
      {"bad\xC3", "'bad\\xC3'"},
      {std::string(201, 'a'), "'" + std::string(200, 'a') + "...'"},
      // A cut inside a character shows the cut bytes, not a broken one.
      {std::string(199, 'a') + "\xC3\xA4", "'" + std::string(199, 'a') + "\\xC3...'"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedPath(c.path), c.quoted);
}

TEST(UpdatePathsTest, FoldingChangesLettersOnly) {
  // The pairs need different steps: U+00D6 to U+00F6 adds 32, U+0178 goes down to U+00FF, and
  // U+0100 and U+0139 each go up by one although one is even and the other odd.
  EXPECT_EQ(FoldedPath("Data/\xC3\x96L \xC5\xB8 \xC4\x80 \xC4\xB9.TXT"),
            "data/\xC3\xB6l \xC3\xBF \xC4\x81 \xC4\xBA.txt");
  // U+00D7 lies among the Latin-1 capitals, and adding 32 as for its neighbours would turn it into
  // the division sign.
  EXPECT_EQ(FoldedPath("\xC3\x97 1-2_3"), "\xC3\x97 1-2_3");  // the multiplication sign stays
}

}  // namespace
}  // namespace ZVK::Update
