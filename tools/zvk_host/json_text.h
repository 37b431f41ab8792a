// JSON text read strictly (RFC 8259) into values that know where they stand,
// for files that people write and the development host reads: every value
// and every object key carries its line and column, so that a message about
// it can point there.
//
// The reader is bounded, whatever it is handed: it nests at most
// JsonLimits::maxDepth deep (its recursion is bounded by that, never by the
// text), it keeps every number as the text it was written as (no conversion
// can overflow), and it refuses an object that gives a key twice. The caller
// bounds the length of the text.
//
// Thread-safe: pure functions; a value is not changed after it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ZVK::Host {

struct TextPosition {
  int line = 1;            // from 1
  int column = 1;          // from 1, in bytes
  std::size_t offset = 0;  // from 0, in bytes
};

// The position of byte `offset` of `text` (an offset past the end is the
// position just after the last byte).
TextPosition PositionOfOffset(const std::string& text, std::size_t offset);

struct JsonMember;

struct JsonValue {
  enum class Type { kNull, kBoolean, kNumber, kText, kList, kObject };

  Type type = Type::kNull;
  TextPosition at;  // where the value starts
  bool boolean = false;
  // kText: the decoded text (UTF-8). kNumber: the number exactly as written.
  std::string text;
  std::vector<JsonValue> items;     // kList, in order
  std::vector<JsonMember> members;  // kObject, in the order of the text

  // kNumber: true when written without a fraction or an exponent.
  bool IsWholeNumber() const;
  // A whole number that fits in 64 bits as the value; nullopt when the
  // number is not whole or does not fit (see IsWholeNumber).
  std::optional<std::int64_t> AsInt64() const;
};

struct JsonMember {
  std::string key;
  TextPosition keyAt;  // where the key's opening quote stands
  JsonValue value;
};

struct JsonLimits {
  int maxDepth = 64;  // lists and objects inside one another
};

// What was wrong with a text, and where.
class JsonError : public std::runtime_error {
 public:
  JsonError(TextPosition at, const std::string& what) : std::runtime_error(what), at_(at) {}
  TextPosition at() const { return at_; }

 private:
  TextPosition at_;
};

// Reads `text` as one JSON value (a UTF-8 byte order mark before it is
// skipped). Throws JsonError: a syntax error, a text that is not UTF-8, a
// lone surrogate escape, nesting deeper than the limit, or a key given twice
// in one object.
JsonValue ParseJson(const std::string& text, const JsonLimits& limits = {});

// What a person calls the type of `value`: "an object", "a list", "a text",
// "true/false", "null", "a whole number" or "a fractional number".
std::string JsonTypeName(const JsonValue& value);

}  // namespace ZVK::Host
