// The development host's scenario reader, which reads what users hand it:
// the JSON reader (tools/zvk_host/json_text) held against nlohmann-json, an
// independent reader of the same grammar, and the scenario on top of it.
//
//   - Scenario::Parse returns or throws ScenarioError, nothing else.
//   - Every position of a fault lies in the text, its line and column agree
//     with its offset, and what a person is shown is printable text in
//     lines: the message, then the offending line and the caret.
//   - A text that our reader accepts, nlohmann-json accepts too (unless a
//     number overflows its double, which we never convert), with the same
//     values in the same order; whole numbers that fit in 64 bits alike.
//     (nlohmann-json reads a NUL byte as the end of the text; texts that
//     hold one are not compared.)
//   - A text that nlohmann-json accepts and ours refuses breaks one of our
//     bounds: nesting too deep, or a key given twice.
//
// Input: the scenario file's bytes.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/fuzz_check.h"
#include "tools/common/printable_text.h"
#include "tools/zvk_host/json_text.h"
#include "tools/zvk_host/scenario.h"

using namespace ZVK::Host;
using Json = nlohmann::ordered_json;

namespace {

void CheckPosition(const std::string& text, TextPosition at) {
  ZVK_FUZZ_CHECK(at.offset <= text.size());
  const TextPosition again = PositionOfOffset(text, at.offset);
  ZVK_FUZZ_CHECK(again.line == at.line && again.column == at.column);
}

// Printable lines: no control byte but the line feeds that end them, and
// well-formed UTF-8 (PrintableText would change nothing but backslashes).
void CheckShown(const std::string& shown) {
  ZVK_FUZZ_CHECK(!shown.empty() && shown.back() == '\n');
  std::size_t begin = 0;
  while (begin < shown.size()) {
    const std::size_t end = shown.find('\n', begin);
    const std::string line = shown.substr(begin, end - begin);
    std::string backslashesDoubled;
    for (const char c : line)
      backslashesDoubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
    ZVK_FUZZ_CHECK(ZVK::Tools::PrintableText(line) == backslashesDoubled);
    begin = end + 1;
  }
}

void CheckSame(const JsonValue& ours, const Json& theirs) {
  switch (ours.type) {
    case JsonValue::Type::kNull:
      ZVK_FUZZ_CHECK(theirs.is_null());
      return;
    case JsonValue::Type::kBoolean:
      ZVK_FUZZ_CHECK(theirs.is_boolean() && theirs.get<bool>() == ours.boolean);
      return;
    case JsonValue::Type::kText:
      ZVK_FUZZ_CHECK(theirs.is_string() && theirs.get<std::string>() == ours.text);
      return;
    case JsonValue::Type::kNumber:
      ZVK_FUZZ_CHECK(theirs.is_number());
      if (const auto whole = ours.AsInt64()) {
        ZVK_FUZZ_CHECK(theirs.is_number_integer());
        if (theirs.is_number_unsigned()) {
          ZVK_FUZZ_CHECK(*whole >= 0 &&
                         theirs.get<std::uint64_t>() == static_cast<std::uint64_t>(*whole));
        } else {
          ZVK_FUZZ_CHECK(theirs.get<std::int64_t>() == *whole);
        }
      }
      if (!ours.IsWholeNumber()) ZVK_FUZZ_CHECK(theirs.is_number_float());
      return;
    case JsonValue::Type::kList:
      ZVK_FUZZ_CHECK(theirs.is_array() && theirs.size() == ours.items.size());
      for (std::size_t i = 0; i < ours.items.size(); ++i) CheckSame(ours.items[i], theirs[i]);
      return;
    case JsonValue::Type::kObject: {
      ZVK_FUZZ_CHECK(theirs.is_object() && theirs.size() == ours.members.size());
      std::size_t i = 0;
      for (const auto& [key, value] : theirs.items()) {
        ZVK_FUZZ_CHECK(key == ours.members[i].key);
        CheckSame(ours.members[i].value, value);
        ++i;
      }
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  JsonLimits limits;
  limits.maxDepth = kMaxScenarioDepth;
  std::optional<JsonValue> ours;
  std::string refusal;
  try {
    ours = ParseJson(text, limits);
  } catch (const JsonError& e) {
    CheckPosition(text, e.at());
    refusal = e.what();
  }
  std::optional<Json> theirs;
  bool theirNumberOverflowed = false;
  try {
    theirs = Json::parse(text);
  } catch (const Json::parse_error&) {
  } catch (const Json::out_of_range&) {
    theirNumberOverflowed = true;  // a number beyond a double
  }
  if (text.find('\0') != std::string::npos) {
    // Not comparable: nlohmann-json stops at the NUL.
  } else if (ours) {
    ZVK_FUZZ_CHECK(theirs || theirNumberOverflowed);
    if (theirs) CheckSame(*ours, *theirs);
  } else if (theirs) {
    ZVK_FUZZ_CHECK(refusal.find("is given twice in one object") != std::string::npos ||
                   refusal.find("nested more than") != std::string::npos);
  }

  try {
    Scenario::Parse(text, "scenario.json");
    ZVK_FUZZ_CHECK(ours.has_value());
  } catch (const ScenarioError& e) {
    CheckShown(e.display());
    ZVK_FUZZ_CHECK(e.display().rfind(e.message() + "\n", 0) == 0);
  }
  return 0;
}
