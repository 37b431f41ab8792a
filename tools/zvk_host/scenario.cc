#include "tools/zvk_host/scenario.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "tools/zvk_host/element_document.h"
#include "tools/zvk_host/json_locations.h"
#include "tools/zvk_host/request_kinds.h"

namespace ZVK::Host {
namespace {

// Ordered, so that elements are written in the order of the file.
using Json = nlohmann::ordered_json;

constexpr std::int64_t kLongestDelayMs = 24LL * 3600 * 1000;
constexpr char kAnswerFields[] = "elements, cancelled, error, delay_ms, close, never_answer";

// What a person calls the type of `value`.
std::string TypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::string:
      return "a text";
    case Json::value_t::boolean:
      return "true/false";
    case Json::value_t::null:
      return "null";
    case Json::value_t::number_float:
      return "a fractional number";
    default:
      return "a number";
  }
}

class Reader {
 public:
  Reader(const std::string& text, const std::string& file) : locations_(text), file_(file) {}

  [[noreturn]] void FailAtValue(const std::string& path, const std::string& what) const {
    const TextPosition at = locations_.Value(path);
    throw ScenarioError(file_, at.line, at.column, what);
  }
  [[noreturn]] void FailAtKey(const std::string& path, const std::string& what) const {
    const TextPosition at = locations_.Key(path);
    throw ScenarioError(file_, at.line, at.column, what);
  }

  void ExpectType(const Json& value, bool ok, const std::string& path, const std::string& field,
                  const std::string& wanted) const {
    if (!ok) FailAtValue(path, "'" + field + "' must be " + wanted + ", not " + TypeName(value));
  }

  ScriptedAnswer Answer(const Json& object, const std::string& path, const std::string& kind) {
    if (!object.is_object()) {
      FailAtValue(path, "an answer for '" + kind + "' must be an object, not " + TypeName(object));
    }
    ScriptedAnswer answer;
    bool close = false;
    bool never = false;
    for (const auto& [field, value] : object.items()) {
      const std::string at = JsonLocations::Child(path, field);
      if (field == "elements") {
        ExpectType(value, value.is_object(), at, field, "an object of element names and values");
        for (const auto& [name, element] : value.items()) {
          const std::string elementAt = JsonLocations::Child(at, name);
          if (!IsWritableElementName(name)) {
            FailAtKey(elementAt, "'" + name + "' cannot be an element name (no '<', '>', '/' " +
                                     "or white space, not empty)");
          }
          answer.elements.emplace_back(name, ElementValue(element, elementAt, name));
        }
      } else if (field == "cancelled") {
        ExpectType(value, value.is_boolean(), at, field, "true or false");
        answer.cancelled = value.get<bool>();
      } else if (field == "error") {
        ExpectType(value, value.is_string(), at, field, "a text");
        answer.error = value.get<std::string>();
      } else if (field == "delay_ms") {
        const bool whole = value.is_number_unsigned() ||
                           (value.is_number_integer() && value.get<std::int64_t>() >= 0);
        ExpectType(value, whole, at, field, "a whole number of milliseconds, 0 or more");
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(kLongestDelayMs)) {
          FailAtValue(at,
                      "'delay_ms' must be at most " + std::to_string(kLongestDelayMs) + " (a day)");
        }
        answer.delayMs = static_cast<int>(value.get<std::uint64_t>());
      } else if (field == "close") {
        ExpectType(value, value.is_boolean(), at, field, "true or false");
        close = value.get<bool>();
      } else if (field == "never_answer") {
        ExpectType(value, value.is_boolean(), at, field, "true or false");
        never = value.get<bool>();
      } else {
        FailAtKey(at, "unknown field '" + field + "' in an answer for '" + kind +
                          "' (known: " + kAnswerFields + ")");
      }
    }
    if (close && never) FailAtValue(path, "an answer cannot both 'close' and 'never_answer'");
    if (close) answer.action = ScriptedAnswer::Action::kClose;
    if (never) answer.action = ScriptedAnswer::Action::kNeverAnswer;
    return answer;
  }

  std::optional<std::string> ElementValue(const Json& value, const std::string& path,
                                          const std::string& name) const {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return std::string(value.get<bool>() ? "true" : "false");
    if (value.is_number_integer()) return value.dump();
    FailAtValue(path, "element '" + name + "' must be a text, a whole number, true/false or " +
                          "null, not " + TypeName(value));
  }

 private:
  JsonLocations locations_;
  std::string file_;
};

}  // namespace

ScenarioError::ScenarioError(const std::string& file, int line, int column, const std::string& what)
    : std::runtime_error(what),
      message_(line > 0
                   ? file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what
                   : file + ": " + what) {}

Scenario Scenario::Load(const std::string& path) {
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int error = errno;
    throw ScenarioError(path, 0, 0,
                        std::string("cannot read the scenario: ") +
                            (error != 0 ? std::strerror(error) : "the file cannot be opened"));
  }
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } catch (const std::exception& e) {
    // A directory opens, and fails at its first read.
    throw ScenarioError(path, 0, 0, std::string("cannot read the scenario: ") + e.what());
  }
  if (file.bad()) throw ScenarioError(path, 0, 0, "cannot read the scenario: read error");
  return Parse(text, path);
}

Scenario Scenario::Parse(const std::string& text, const std::string& file) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // The library's text names the position in its own words; ours comes
    // first, in the form editors jump to.
    std::string what = e.what();
    const size_t detail = what.find(": ", what.find("parse error"));
    if (detail != std::string::npos) what = what.substr(detail + 2);
    const size_t offset = e.byte > 0 ? e.byte - 1 : 0;
    const TextPosition at = PositionOfOffset(text, offset);
    throw ScenarioError(file, at.line, at.column, "not valid JSON: " + what);
  }
  Reader reader(text, file);
  if (!root.is_object()) {
    reader.FailAtValue("", "a scenario must be a JSON object whose keys are request kinds (" +
                               KindKeyList() + "), not " + TypeName(root));
  }
  Scenario scenario;
  for (const auto& [key, value] : root.items()) {
    const std::string path = JsonLocations::Child("", key);
    if (key == "description") {
      reader.ExpectType(value, value.is_string(), path, key, "a text");
      scenario.description_ = value.get<std::string>();
      continue;
    }
    if (FindKindByKey(key) == nullptr) {
      reader.FailAtKey(path, "unknown request kind '" + key + "' (known: " + KindKeyList() +
                                 "; and \"description\")");
    }
    Script script;
    if (value.is_array()) {
      for (size_t i = 0; i < value.size(); ++i) {
        script.answers.push_back(
            reader.Answer(value[i], JsonLocations::Child(path, std::to_string(i)), key));
      }
    } else if (value.is_object()) {
      script.answers.push_back(reader.Answer(value, path, key));
      script.repeats = true;
    } else {
      reader.FailAtValue(
          path, "'" + key + "' must be an answer object or a list of them, not " + TypeName(value));
    }
    scenario.scripts_[key] = std::move(script);
  }
  return scenario;
}

const ScriptedAnswer* Scenario::For(const std::string& kindKey, size_t index) const {
  const auto found = scripts_.find(kindKey);
  if (found == scripts_.end()) return nullptr;
  const Script& script = found->second;
  if (script.repeats) return &script.answers.front();
  return index < script.answers.size() ? &script.answers[index] : nullptr;
}

}  // namespace ZVK::Host
