#include "tools/zvk_host/scenario.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/common/printable_text.h"
#include "tools/zvk_host/element_document.h"
#include "tools/zvk_host/request_kinds.h"

namespace ZVK::Host {
namespace {

using Tools::PrintableText;

void StoreCancelled(const JsonValue& value, ScriptedAnswer* answer) {
  answer->cancelled = value.boolean;
}
void StoreError(const JsonValue& value, ScriptedAnswer* answer) { answer->error = value.text; }
void StoreDelay(const JsonValue& value, ScriptedAnswer* answer) {
  answer->delayMs = static_cast<int>(*value.AsInt64());  // checked: 0 to kLongestDelayMs
}
void StoreClose(const JsonValue& value, ScriptedAnswer* answer) { answer->close = value.boolean; }
void StoreNeverAnswer(const JsonValue& value, ScriptedAnswer* answer) {
  answer->neverAnswer = value.boolean;
}

std::string DelayBound() { return std::to_string(kLongestDelayMs); }

// `text` broken into lines of at most `width` characters, every line but the
// first indented by `indent` spaces.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t width) {
  std::string out;
  std::size_t column = indent;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    if (column > indent && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    at = end + 1;
  }
  return out;
}

class Reader {
 public:
  Reader(const std::string& text, const std::string& file) : text_(text), file_(file) {}

  [[noreturn]] void Fail(TextPosition at, const std::string& what) const {
    throw ScenarioError(file_, text_, at, what);
  }

  // The value of `field` when it has the field's type; a fault otherwise.
  void Check(const AnswerField& field, const JsonValue& value) const {
    const std::string name = std::string("'") + field.name + "'";
    switch (field.type) {
      case AnswerField::Type::kElements:
        if (value.type != JsonValue::Type::kObject) {
          Fail(value.at,
               name + " must be an object of element names and values, not " + JsonTypeName(value));
        }
        return;
      case AnswerField::Type::kBoolean:
        if (value.type != JsonValue::Type::kBoolean) {
          Fail(value.at, name + " must be true or false, not " + JsonTypeName(value));
        }
        return;
      case AnswerField::Type::kText:
        if (value.type != JsonValue::Type::kText) {
          Fail(value.at, name + " must be a text, not " + JsonTypeName(value));
        }
        return;
      case AnswerField::Type::kMilliseconds: {
        const std::string wanted =
            name + " must be a whole number of milliseconds from 0 to " + DelayBound() + ", not ";
        if (!value.IsWholeNumber()) Fail(value.at, wanted + JsonTypeName(value));
        if (value.text[0] == '-' && value.text != "-0")
          Fail(value.at, wanted + "a negative number");
        const auto number = value.AsInt64();
        if (!number || *number > kLongestDelayMs) {
          Fail(value.at, name + " is too large: at most " + DelayBound() + " milliseconds (a day)");
        }
        return;
      }
    }
  }

  ScriptedAnswer Answer(const JsonValue& object, const std::string& kind) const {
    if (object.type != JsonValue::Type::kObject) {
      Fail(object.at,
           "an answer for '" + kind + "' must be an object, not " + JsonTypeName(object));
    }
    ScriptedAnswer answer;
    for (const JsonMember& member : object.members) {
      const auto& fields = AnswerFields();
      const auto field = std::find_if(fields.begin(), fields.end(),
                                      [&](const AnswerField& f) { return member.key == f.name; });
      if (field == fields.end()) {
        Fail(member.keyAt, "unknown field '" + PrintableText(member.key) + "' in an answer for '" +
                               kind + "' (known: " + AnswerFieldList() + ")");
      }
      Check(*field, member.value);
      if (field->type == AnswerField::Type::kElements) {
        for (const JsonMember& element : member.value.members) {
          answer.elements.emplace_back(element.key, ElementValue(element));
        }
      } else {
        field->store(member.value, &answer);
      }
    }
    if (answer.close && answer.neverAnswer) {
      Fail(object.at, "an answer cannot both 'close' and 'never_answer'");
    }
    return answer;
  }

  std::optional<std::string> ElementValue(const JsonMember& element) const {
    if (!IsWritableElementName(element.key)) {
      Fail(element.keyAt, "'" + PrintableText(element.key) +
                              "' cannot be an element name (no '<', '>', '/' or white space, not "
                              "empty)");
    }
    const JsonValue& value = element.value;
    switch (value.type) {
      case JsonValue::Type::kNull:
        return std::nullopt;
      case JsonValue::Type::kText:
        return value.text;
      case JsonValue::Type::kBoolean:
        return std::string(value.boolean ? "true" : "false");
      case JsonValue::Type::kNumber:
        // Written as the file writes it, however large: the game reads it.
        if (value.IsWholeNumber()) return value.text;
        break;
      default:
        break;
    }
    Fail(value.at, "element '" + PrintableText(element.key) +
                       "' must be a text, a whole number, true/false or null, not " +
                       JsonTypeName(value));
  }

 private:
  const std::string& text_;
  const std::string& file_;
};

}  // namespace

const std::vector<AnswerField>& AnswerFields() {
  static const std::vector<AnswerField> fields = {
      {"elements", AnswerField::Type::kElements, "{\"Name\": value, ...}",
       "replace or add answer elements: a text, a whole number or true/false; null removes the "
       "element",
       nullptr},
      {"cancelled", AnswerField::Type::kBoolean, "true", "the user cancelled (adds Cancelled)",
       StoreCancelled},
      {"error", AnswerField::Type::kText, "\"text\"",
       "the request failed with this text (adds Error)", StoreError},
      {"delay_ms", AnswerField::Type::kMilliseconds, "1500",
       "answer after this many milliseconds, from 0 to 86400000 (a day)", StoreDelay},
      {"close", AnswerField::Type::kBoolean, "true", "close the pipe instead of answering",
       StoreClose},
      {"never_answer", AnswerField::Type::kBoolean, "true", "never answer", StoreNeverAnswer},
  };
  return fields;
}

std::string AnswerFieldList() {
  std::string list;
  for (const AnswerField& field : AnswerFields()) {
    if (!list.empty()) list += ", ";
    list += field.name;
  }
  return list;
}

std::string ScenarioHelp() {
  std::string help =
      "Scenario file (JSON, at most " + std::to_string(kMaxScenarioBytes >> 20) +
      " MiB, lists and objects nested at most " + std::to_string(kMaxScenarioDepth) +
      " deep, no key given twice): keys are request kinds, values an answer object for every "
      "request of that kind, or a list of them for the 1st, 2nd, ... request (later ones get "
      "the built-in answer). Kinds:";
  help = Wrapped(help, 0, 79) + "\n  " + Wrapped(KindKeyList(), 2, 79) + ".\n";
  help += "A key \"description\" (text) is printed when the host starts.\n";
  help += "An answer object may hold:\n";
  std::size_t width = 0;
  for (const AnswerField& field : AnswerFields()) {
    width = std::max(width, std::strlen(field.name) + std::strlen(field.example) + 4);
  }
  for (const AnswerField& field : AnswerFields()) {
    std::string left = std::string("\"") + field.name + "\": " + field.example;
    left.resize(width, ' ');
    help += "  " + left + "  " + Wrapped(field.meaning, width + 4, 79) + "\n";
  }
  help +=
      "Example: {\"login\": {\"cancelled\": true},\n"
      "          \"purchase\": [{\"error\": \"Card declined\"}, {}]}\n";
  return help;
}

ScenarioError::ScenarioError(const std::string& file, const std::string& what)
    : std::runtime_error(what), message_(file + ": " + what), display_(message_ + "\n") {}

ScenarioError::ScenarioError(const std::string& file, const std::string& text, TextPosition at,
                             const std::string& what)
    : std::runtime_error(what),
      message_(file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
               what),
      display_(message_ + "\n" + Tools::LineWithCaret(text, at.offset)) {}

Scenario Scenario::Load(const std::string& path) {
  const auto reason = [](int error) {
    return std::string(error != 0 ? std::strerror(error) : "the file cannot be read");
  };
  errno = 0;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             std::fclose);
  if (!file) throw ScenarioError(path, "cannot read the scenario: " + reason(errno));
  // One byte more than a scenario may hold tells that the file is longer.
  std::string text(kMaxScenarioBytes + 1, '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    errno = 0;
    const std::size_t got = std::fread(&text[length], 1, text.size() - length, file.get());
    length += got;
    if (got == 0) break;
  }
  if (std::ferror(file.get())) {
    throw ScenarioError(path, "cannot read the scenario: " + reason(errno));
  }
  text.resize(length);
  if (length > kMaxScenarioBytes) {
    throw ScenarioError(path, text, PositionOfOffset(text, kMaxScenarioBytes),
                        "the scenario is longer than " + std::to_string(kMaxScenarioBytes) +
                            " bytes (1 MiB), the most a scenario may hold");
  }
  return Parse(text, path);
}

Scenario Scenario::Parse(const std::string& text, const std::string& file) {
  JsonValue root;
  try {
    JsonLimits limits;
    limits.maxDepth = kMaxScenarioDepth;
    root = ParseJson(text, limits);
  } catch (const JsonError& e) {
    throw ScenarioError(file, text, e.at(), e.what());
  }
  const Reader reader(text, file);
  if (root.type != JsonValue::Type::kObject) {
    reader.Fail(root.at, "a scenario must be a JSON object whose keys are request kinds (" +
                             KindKeyList() + "), not " + JsonTypeName(root));
  }
  Scenario scenario;
  for (const JsonMember& member : root.members) {
    const std::string& key = member.key;
    const JsonValue& value = member.value;
    if (key == "description") {
      if (value.type != JsonValue::Type::kText) {
        reader.Fail(value.at, "'description' must be a text, not " + JsonTypeName(value));
      }
      scenario.description_ = value.text;
      continue;
    }
    if (FindKindByKey(key) == nullptr) {
      reader.Fail(member.keyAt, "unknown request kind '" + PrintableText(key) +
                                    "' (known: " + KindKeyList() + "; and \"description\")");
    }
    Script script;
    if (value.type == JsonValue::Type::kList) {
      for (const JsonValue& item : value.items) script.answers.push_back(reader.Answer(item, key));
    } else if (value.type == JsonValue::Type::kObject) {
      script.answers.push_back(reader.Answer(value, key));
      script.repeats = true;
    } else {
      reader.Fail(value.at, "'" + key + "' must be an answer object or a list of them, not " +
                                JsonTypeName(value));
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
