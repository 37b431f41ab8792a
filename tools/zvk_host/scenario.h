// A scenario: how the development host answers, per kind of request,
// instead of (or on top of) its built-in answers. Read from a JSON file:
//
//   {
//     "description": "a cancelled login and a failed purchase",
//     "login":    { "cancelled": true },
//     "purchase": [ { "error": "Card declined",
//                     "elements": { "Status": "failed", "ErrorCode": 402 } },
//                   {} ]
//   }
//
// Each key but "description" is a request kind (request_kinds.h). Its value
// is one answer, used for every request of that kind, or a list of answers
// for the first, second, ... request of that kind; requests after the list
// get the built-in answer. The fields an answer object may hold are the
// table AnswerFields(); {} is the built-in answer.
//
// A scenario file holds at most kMaxScenarioBytes and nests lists and
// objects at most kMaxScenarioDepth deep; a longer or deeper file, a key
// given twice, and a number too large for its field are refused like any
// other fault of the file.
//
// Thread-safe: a Scenario is not changed after it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/zvk_host/json_text.h"

namespace ZVK::Host {

inline constexpr std::size_t kMaxScenarioBytes = 1 << 20;  // 1 MiB
inline constexpr int kMaxScenarioDepth = 16;
inline constexpr std::int64_t kLongestDelayMs = 24LL * 3600 * 1000;  // a day

struct ScriptedAnswer {
  enum class Action { kAnswer, kClose, kNeverAnswer };

  // In order; nullopt removes the element of that name.
  std::vector<std::pair<std::string, std::optional<std::string>>> elements;
  bool cancelled = false;
  std::optional<std::string> error;
  int delayMs = 0;
  bool close = false;
  bool neverAnswer = false;

  // What the host does instead of answering, if anything.
  Action action() const {
    return close ? Action::kClose : neverAnswer ? Action::kNeverAnswer : Action::kAnswer;
  }
};

// One field of an answer object. The table of these is the one description
// of the fields: the reader checks each value against its type and stores
// it, and both the list of known fields in messages and --help are written
// from it.
struct AnswerField {
  enum class Type {
    kElements,      // an object of element names and values
    kBoolean,       // true or false
    kText,          // a text
    kMilliseconds,  // a whole number from 0 to kLongestDelayMs
  };
  const char* name;
  Type type;
  const char* example;  // a value as a scenario writes it
  const char* meaning;  // what it does, for --help
  // Stores a checked value (not used for kElements, which the reader
  // stores element by element).
  void (*store)(const JsonValue& value, ScriptedAnswer* answer);
};

// Every field, in the order --help lists them.
const std::vector<AnswerField>& AnswerFields();

// The names of every field, separated by ", ".
std::string AnswerFieldList();

// The scenario format as --help explains it: the kinds, the fields with
// their types and meanings, the bounds and an example.
std::string ScenarioHelp();

// A scenario that cannot be used: where (nothing when the file itself could
// not be read) and what was wrong.
class ScenarioError : public std::runtime_error {
 public:
  // A fault of the file as a whole: "FILE: WHAT".
  ScenarioError(const std::string& file, const std::string& what);
  // A fault at `at` in the file's `text`: "FILE:LINE:COLUMN: WHAT", shown
  // with the offending line and a caret under the column.
  ScenarioError(const std::string& file, const std::string& text, TextPosition at,
                const std::string& what);

  // The first line: "FILE:LINE:COLUMN: WHAT" or "FILE: WHAT".
  const std::string& message() const { return message_; }
  // What a person is shown: the message, then (for a position) the
  // offending line and the caret line. Ends with a line break.
  const std::string& display() const { return display_; }

 private:
  std::string message_;
  std::string display_;
};

class Scenario {
 public:
  // The empty scenario: every request gets the built-in answer.
  Scenario() = default;

  // Reads the scenario file at `path` (at most kMaxScenarioBytes of it: a
  // longer file, or an endless one such as /dev/zero, is refused once the
  // bound is passed). Throws ScenarioError.
  static Scenario Load(const std::string& path);
  // Reads `text`; `file` names it in errors. Throws ScenarioError.
  static Scenario Parse(const std::string& text, const std::string& file);

  // The scripted answer for request number `index` (from 0) of the kind
  // `kindKey`, or null for the built-in answer.
  const ScriptedAnswer* For(const std::string& kindKey, size_t index) const;

  const std::string& description() const { return description_; }
  bool empty() const { return scripts_.empty(); }

 private:
  struct Script {
    std::vector<ScriptedAnswer> answers;
    bool repeats = false;  // one answer for every request
  };
  std::string description_;
  std::map<std::string, Script> scripts_;
};

}  // namespace ZVK::Host
