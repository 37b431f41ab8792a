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
// get the built-in answer. An answer object may hold:
//   "elements"      object: element name -> text, number or true/false, put
//                   in place of the built-in element of that name or added;
//                   null removes the element
//   "cancelled"     true: adds <Cancelled>true</Cancelled>
//   "error"         text: adds <Error>text</Error>
//   "delay_ms"      whole number: wait that long before answering
//   "close"         true: close the pipe instead of answering
//   "never_answer"  true: never answer
// {} is the built-in answer.
//
// Thread-safe: a Scenario is not changed after it is read.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ZVK::Host {

struct ScriptedAnswer {
  enum class Action { kAnswer, kClose, kNeverAnswer };

  // In order; nullopt removes the element of that name.
  std::vector<std::pair<std::string, std::optional<std::string>>> elements;
  bool cancelled = false;
  std::optional<std::string> error;
  int delayMs = 0;
  Action action = Action::kAnswer;
};

// A scenario that cannot be used: where (line and column from 1; 0 when the
// file itself could not be read) and what was wrong.
class ScenarioError : public std::runtime_error {
 public:
  ScenarioError(const std::string& file, int line, int column, const std::string& what);
  // "FILE:LINE:COLUMN: WHAT", or "FILE: WHAT" without a position.
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

class Scenario {
 public:
  // The empty scenario: every request gets the built-in answer.
  Scenario() = default;

  // Reads the scenario file at `path`. Throws ScenarioError.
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
