// Reading scenario files: what a valid one gives, and for an invalid one the
// line, column and wording a person is shown.
#include "tools/zvk_host/scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/zvk_host/dev_host.h"

namespace ZVK::Host {
namespace {

// Feeds scenario texts to Scenario::Parse and files to Scenario::Load, and compares the
// ScenarioError message, place included, with the wording expected. ErrorOf turns the throw into a
// string so that a table of bad texts can be checked in one loop; a text that parses gives "no
// error", which equals none of the table's messages. Good scenarios are followed further: For
// picks an answer by request kind and number, AnswerElements merges it with the built-in one, and
// WriteDocument shows the result. The last test checks the element parser by itself.
std::string ErrorOf(const std::string& text) {
  try {
    Scenario::Parse(text, "s.json");
  } catch (const ScenarioError& e) {
    return e.message();
  }
  return "no error";
}

TEST(ScenarioTest, InvalidScenariosAreReportedWithLineColumnAndWhat) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Seventeen brackets are one more than the bound of 16, and the fault is placed at column 17,
  // the first bracket past it. The string must outlive the loop below, because the table keeps a
  // bare pointer into it.
  const std::string deep = std::string(17, '[') + std::string(17, ']');
  // Columns count from 1. A fault in a key points at its opening quote, a fault in a value at the
  // value's first character: in {"login": {"dealy_ms": 5}} the inner brace is column 11 and the
  // key 12, and in {"login": {"delay_ms": -5}} the key fills 12 to 21, so the value starts at 24.
  const Case cases[] = {
      {"{\n  \"purchse\": {}\n}",
       "s.json:2:3: unknown request kind 'purchse' (known: login, feed_share, purchase, "
       "pay_premium, app_request, app_request_send, app_event, ember_token; and "
       "\"description\")"},
      {"{\"login\": {\"dealy_ms\": 5}}",
       "s.json:1:12: unknown field 'dealy_ms' in an answer for 'login' (known: elements, "
       "cancelled, error, delay_ms, close, never_answer)"},
      {"{\"login\": {\n  \"delay_ms\": \"5\"}}",
       "s.json:2:15: 'delay_ms' must be a whole number of milliseconds from 0 to 86400000, not "
       "a text"},
      {"{\"login\": {\"delay_ms\": -5}}",
       "s.json:1:24: 'delay_ms' must be a whole number of milliseconds from 0 to 86400000, not "
       "a negative number"},
      {"{\"login\": {\"delay_ms\": 2.5}}",
       "s.json:1:24: 'delay_ms' must be a whole number of milliseconds from 0 to 86400000, not "
       "a fractional number"},
      // Too large for its field, for 64 bits, and for a double.
      {"{\"login\": {\"delay_ms\": 86400001}}",
       "s.json:1:24: 'delay_ms' is too large: at most 86400000 milliseconds (a day)"},
      {"{\"login\": {\"delay_ms\": 99999999999999999999999}}",
       "s.json:1:24: 'delay_ms' is too large: at most 86400000 milliseconds (a day)"},
      {"{\"login\": {\"delay_ms\": 1e999}}",
       "s.json:1:24: 'delay_ms' must be a whole number of milliseconds from 0 to 86400000, not "
       "a fractional number"},
      {"{\"login\": {\"cancelled\": \"yes\"}}",
       "s.json:1:25: 'cancelled' must be true or false, not a text"},
      {"{\"login\": {\"error\": 3}}", "s.json:1:21: 'error' must be a text, not a whole number"},
      {"{\"login\": {\"elements\": [1]}}",
       "s.json:1:24: 'elements' must be an object of element names and values, not a list"},
      {"{\"login\": {\"elements\": {\"UserId\": 1.5}}}",
       "s.json:1:35: element 'UserId' must be a text, a whole number, true/false or null, not a "
       "fractional number"},
      {"{\"login\": {\"elements\": {\"a b\": 1}}}",
       "s.json:1:25: 'a b' cannot be an element name (no '<', '>', '/' or white space, not "
       "empty)"},
      {"{\"login\": 5}",
       "s.json:1:11: 'login' must be an answer object or a list of them, not a "
       "whole number"},
      {"{\"login\": [{}, 5]}",
       "s.json:1:16: an answer for 'login' must be an object, not a whole number"},
      {"{\"login\": {\"close\": true, \"never_answer\": true}}",
       "s.json:1:11: an answer cannot both 'close' and 'never_answer'"},
      {"[1]",
       "s.json:1:1: a scenario must be a JSON object whose keys are request kinds (login, "
       "feed_share, purchase, pay_premium, app_request, app_request_send, app_event, "
       "ember_token), not a list"},
      {"{\n  \"login\": {,}\n}",
       "s.json:2:13: not valid JSON: expected a key in double quotes, found ','"},
      {"{\"description\": 1}", "s.json:1:17: 'description' must be a text, not a whole number"},
      // A key given twice is refused where it is given again, at any level.
      {"{\"login\": {},\n \"login\": {\"cancelled\": true}}",
       "s.json:2:2: the key 'login' is given twice in one object (first at line 1, column 2)"},
      {"{\"login\": {\"elements\": {\"A\": 1, \"A\": 2}}}",
       "s.json:1:33: the key 'A' is given twice in one object (first at line 1, column 25)"},
      // Nested deeper than the bound, and bytes that cannot be shown as they are.
      {deep.c_str(), "s.json:1:17: lists and objects are nested more than 16 deep"},
      {"{\"\\\x1b\": {}}",
       "s.json:1:4: not valid JSON: an unknown escape: '\\' followed by the byte 0x1B"},
      {"{\"\\u001b[2J\": {}}",
       "s.json:1:2: unknown request kind '\\x1B[2J' (known: login, feed_share, purchase, "
       "pay_premium, app_request, app_request_send, app_event, ember_token; and "
       "\"description\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
}

TEST(ScenarioTest, AnswersReplaceAddAndRemoveElementsInOrder) {
  // A list is used up one answer per request, while a single object serves request number 5 as
  // well. The elements mix a number, a null, a text and a boolean, to reach replacing, removing
  // and adding in one answer.
  const Scenario scenario = Scenario::Parse(R"({
    "description": "d",
    "login": {"error": "e", "cancelled": true,
              "elements": {"UserId": 7, "Permissions": null, "New": "n", "Flag": false}},
    "purchase": [{"close": true, "delay_ms": 20}, {"never_answer": true}]
  })",
                                            "s.json");
  EXPECT_EQ(scenario.description(), "d");
  ASSERT_NE(scenario.For("login", 5), nullptr);  // one object: every login
  EXPECT_EQ(scenario.For("feed_share", 0), nullptr);
  EXPECT_EQ(scenario.For("purchase", 0)->action(), ScriptedAnswer::Action::kClose);
  EXPECT_EQ(scenario.For("purchase", 0)->delayMs, 20);
  EXPECT_EQ(scenario.For("purchase", 1)->action(), ScriptedAnswer::Action::kNeverAnswer);
  EXPECT_EQ(scenario.For("purchase", 2), nullptr);  // after the list: built in

  BuiltInAnswers builtIn;
  // The request asks for the permission "email", yet the null in the scenario takes Permissions
  // out of the answer, which is why the document expected below has no such element.
  const Elements answer = AnswerElements(builtIn, *FindKindByKey("login"),
                                         {{"Permissions", "email"}}, scenario.For("login", 0));
  // Error and Cancelled come first. UserId keeps its built-in place with the new value 7, and New
  // and Flag, which the built-in answer lacks, go to the end in the scenario's order.
  EXPECT_EQ(WriteDocument("LoginResponse", answer),
            "<LoginResponse><Error>e</Error><Cancelled>true</Cancelled><UserId>7</UserId>"
            "<AccessToken>dev-access-token-1</AccessToken>"
            "<ExpirationTimestamp>4102444800</ExpirationTimestamp><New>n</New>"
            "<Flag>false</Flag></LoginResponse>");
}

TEST(ScenarioTest, AFaultIsShownWithItsLineAndACaretUnderItsColumn) {
  try {
    // The fault is on the second of three lines, and the display must pick out that one. The inner
    // key starts at column 13 and the minus sign is column 25, so 24 spaces precede the caret.
    Scenario::Parse("{\n  \"login\": {\"delay_ms\": -5}\n}", "s.json");
    FAIL() << "no error";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(e.display(), e.message() +
                               "\n"
                               "  \"login\": {\"delay_ms\": -5}\n"
                               "                        ^\n");
  }
}

TEST(ScenarioTest, AFileIsReadUpToItsBoundAndNoFurther) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "zvk-scenario-bound.json").string();
  // Pads a valid empty object with spaces, so that length is the only difference between the two
  // files. The stream is a temporary, closed at the end of its statement, so the bytes are written
  // out before Load reads them.
  const auto write = [&](std::size_t size) {
    std::string text = "{}";
    text.resize(size, ' ');
    std::ofstream(path, std::ios::binary) << text;
  };
  write(kMaxScenarioBytes);
  EXPECT_TRUE(Scenario::Load(path).empty());
  write(kMaxScenarioBytes + 1);
  try {
    Scenario::Load(path);
    FAIL() << "no error";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(e.message(), path + ":1:" + std::to_string(kMaxScenarioBytes + 1) +
                               ": the scenario is longer than 1048576 bytes (1 MiB), the most a "
                               "scenario may hold");
  }
  std::filesystem::remove(path);
}

TEST(ScenarioTest, AFileThatCannotBeReadNamesTheFile) {
  try {
    Scenario::Load("no-such-dir/none.json");
    FAIL() << "no error";
  } catch (const ScenarioError& e) {
    // The reason after this prefix is left open; rfind from position 0 gives 0 just when the
    // message starts with it.
    EXPECT_EQ(e.message().rfind("no-such-dir/none.json: cannot read the scenario: ", 0), 0u)
        << e.message();
  }
}

TEST(ElementDocumentTest, ChildrenOfADocumentWithNestingAndBadForms) {
  const auto children = ParseDocumentChildren(
      "<AppEventRequest><EventName>e</EventName><Parameters><Parameter><Key>k</Key>"
      "<Value>v</Value></Parameter></Parameters></AppEventRequest>");
  ASSERT_TRUE(children);
  ASSERT_EQ(children->size(), 2u);
  EXPECT_EQ((*children)[1].value, "<Parameter><Key>k</Key><Value>v</Value></Parameter>");
  // An element nested in one of its own name closes at its own tag.
  const auto nested = ParseElements("<A><A>x</A></A><B></B>");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->size(), 2u);
  EXPECT_EQ((*nested)[0].value, "<A>x</A>");
  // Refused in turn: text outside an element, a missing end tag, text after the last element, a
  // space in a name, and an end tag of another name.
  for (const char* bad : {"text", "<A>x", "<A>x</A>tail", "<A x>y</A x>", "<A>x</B>"}) {
    EXPECT_FALSE(ParseElements(bad)) << bad;
  }
  EXPECT_FALSE(ParseDocumentChildren("<A></A><B></B>"));
}

}  // namespace
}  // namespace ZVK::Host
