// A recursive-descent reader whose recursion depth is the nesting depth,
// bounded by JsonLimits::maxDepth before each step down.
#include "tools/zvk_host/json_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "tools/common/printable_text.h"

namespace ZVK::Host {
namespace {

class Reader {
 public:
  Reader(const std::string& text, const JsonLimits& limits) : text_(text), limits_(limits) {
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) Advance(3);  // a byte order mark
  }

  JsonValue Document() {
    SkipSpace();
    JsonValue value = Value(0);
    SkipSpace();
    if (at_ < text_.size()) Fail("more text after the JSON value");
    return value;
  }

 private:
  // A syntax error here or at `at`.
  [[noreturn]] void Fail(const std::string& what) const { FailAt(here_, what); }
  [[noreturn]] void FailAt(TextPosition at, const std::string& what) const {
    throw JsonError(at, "not valid JSON: " + what);
  }
  // Valid JSON that this reader refuses.
  [[noreturn]] void Refuse(TextPosition at, const std::string& what) const {
    throw JsonError(at, what);
  }

  bool AtEnd() const { return at_ >= text_.size(); }
  char Peek() const { return text_[at_]; }

  void Advance(std::size_t count = 1) {
    for (std::size_t i = 0; i < count && at_ < text_.size(); ++i, ++at_) {
      if (text_[at_] == '\n') {
        ++here_.line;
        here_.column = 1;
      } else {
        ++here_.column;
      }
    }
    here_.offset = at_;
  }

  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
      Advance();
    }
  }

  // What stands at the current position, for messages.
  std::string Found() const {
    if (AtEnd()) return "the end of the text";
    const unsigned char c = static_cast<unsigned char>(Peek());
    if (c >= 0x20 && c < 0x7F) return std::string("'") + Peek() + "'";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", c);
    return std::string("the byte ") + code;
  }

  JsonValue Value(int depth) {
    JsonValue value;
    value.at = here_;
    if (AtEnd()) Fail("expected a value, found the end of the text");
    const char c = Peek();
    if (c == '{' || c == '[') {
      if (depth >= limits_.maxDepth) {
        Refuse(here_, "lists and objects are nested more than " + std::to_string(limits_.maxDepth) +
                          " deep");
      }
      if (c == '{') {
        Object(&value, depth + 1);
      } else {
        List(&value, depth + 1);
      }
    } else if (c == '"') {
      value.type = JsonValue::Type::kText;
      value.text = String();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      value.type = JsonValue::Type::kNumber;
      value.text = Number();
    } else if (Word("true")) {
      value.type = JsonValue::Type::kBoolean;
      value.boolean = true;
    } else if (Word("false")) {
      value.type = JsonValue::Type::kBoolean;
    } else if (!Word("null")) {
      Fail("expected a value, found " + Found());
    }
    return value;
  }

  bool Word(const char* word) {
    const std::size_t length = std::strlen(word);
    if (text_.compare(at_, length, word) != 0) return false;
    Advance(length);
    return true;
  }

  void Object(JsonValue* object, int depth) {
    object->type = JsonValue::Type::kObject;
    Advance();                                           // '{'
    std::unordered_map<std::string, TextPosition> keys;  // where each key was given
    SkipSpace();
    if (!AtEnd() && Peek() == '}') {
      Advance();
      return;
    }
    for (;;) {
      SkipSpace();
      if (AtEnd() || Peek() != '"') Fail("expected a key in double quotes, found " + Found());
      JsonMember member;
      member.keyAt = here_;
      member.key = String();
      const auto [earlier, fresh] = keys.emplace(member.key, member.keyAt);
      if (!fresh) {
        Refuse(member.keyAt, "the key '" + Tools::PrintableText(member.key) +
                                 "' is given twice in one object (first at line " +
                                 std::to_string(earlier->second.line) + ", column " +
                                 std::to_string(earlier->second.column) + ")");
      }
      SkipSpace();
      if (AtEnd() || Peek() != ':') Fail("expected ':' after the key, found " + Found());
      Advance();
      SkipSpace();
      member.value = Value(depth);
      object->members.push_back(std::move(member));
      SkipSpace();
      if (!AtEnd() && Peek() == ',') {
        Advance();
        continue;
      }
      if (!AtEnd() && Peek() == '}') {
        Advance();
        return;
      }
      Fail("expected ',' or '}' in an object, found " + Found());
    }
  }

  void List(JsonValue* list, int depth) {
    list->type = JsonValue::Type::kList;
    Advance();  // '['
    SkipSpace();
    if (!AtEnd() && Peek() == ']') {
      Advance();
      return;
    }
    for (;;) {
      SkipSpace();
      list->items.push_back(Value(depth));
      SkipSpace();
      if (!AtEnd() && Peek() == ',') {
        Advance();
        continue;
      }
      if (!AtEnd() && Peek() == ']') {
        Advance();
        return;
      }
      Fail("expected ',' or ']' in a list, found " + Found());
    }
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  std::string Number() {
    const std::size_t start = at_;
    if (Peek() == '-') Advance();
    if (AtEnd() || !IsDigit(Peek())) Fail("expected a digit, found " + Found());
    if (Peek() == '0') {
      Advance();
      if (!AtEnd() && IsDigit(Peek())) Fail("a number must not begin with 0");
    } else {
      while (!AtEnd() && IsDigit(Peek())) Advance();
    }
    if (!AtEnd() && Peek() == '.') {
      Advance();
      if (AtEnd() || !IsDigit(Peek())) Fail("expected a digit after '.', found " + Found());
      while (!AtEnd() && IsDigit(Peek())) Advance();
    }
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
      Advance();
      if (!AtEnd() && (Peek() == '+' || Peek() == '-')) Advance();
      if (AtEnd() || !IsDigit(Peek())) Fail("expected a digit in the exponent, found " + Found());
      while (!AtEnd() && IsDigit(Peek())) Advance();
    }
    return text_.substr(start, at_ - start);
  }

  int HexDigit() {
    if (AtEnd()) Fail("expected 4 hexadecimal digits after \\u, found the end of the text");
    const char c = Peek();
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) Fail("expected 4 hexadecimal digits after \\u, found " + Found());
    Advance();
    return digit;
  }

  unsigned Hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) value = value * 16 + static_cast<unsigned>(HexDigit());
    return value;
  }

  static void AppendUtf8(unsigned code, std::string* out) {
    if (code < 0x80) {
      *out += static_cast<char>(code);
    } else if (code < 0x800) {
      *out += static_cast<char>(0xC0 | (code >> 6));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *out += static_cast<char>(0xE0 | (code >> 12));
      *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (code >> 18));
      *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // The length of the UTF-8 sequence at the current position (1 to 4), or 0
  // when the bytes there are not one (overlong forms and surrogates
  // included).
  std::size_t Utf8Length() const {
    const auto byte = [&](std::size_t i) {
      return at_ + i < text_.size() ? static_cast<unsigned char>(text_[at_ + i]) : 0u;
    };
    const unsigned b0 = byte(0);
    const auto continuation = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
      const unsigned b1 = byte(1);
      if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F)) return 0;
      return continuation(1) && continuation(2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
      const unsigned b1 = byte(1);
      if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F)) return 0;
      return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
  }

  std::string String() {
    const TextPosition opening = here_;
    Advance();  // '"'
    std::string out;
    for (;;) {
      if (AtEnd()) FailAt(opening, "a text that is never closed (no '\"' after it)");
      const unsigned char c = static_cast<unsigned char>(Peek());
      if (c == '"') {
        Advance();
        return out;
      }
      if (c < 0x20) Fail("a control character in a text (write it as an escape, such as \\n)");
      if (c == '\\') {
        Advance();
        if (AtEnd()) Fail("expected an escape after '\\', found the end of the text");
        const char e = Peek();
        static const char kEscapes[] = "\"\\/bfnrt";
        static const char kDecoded[] = "\"\\/\b\f\n\r\t";
        const char* simple = e != '\0' ? std::strchr(kEscapes, e) : nullptr;
        if (simple != nullptr) {
          out += kDecoded[simple - kEscapes];
          Advance();
          continue;
        }
        if (e != 'u') Fail("an unknown escape: '\\' followed by " + Found());
        const TextPosition escape = here_;
        Advance();
        unsigned code = Hex4();
        if (code >= 0xDC00 && code <= 0xDFFF) FailAt(escape, "a lone low surrogate \\u escape");
        if (code >= 0xD800 && code <= 0xDBFF) {
          if (text_.compare(at_, 2, "\\u") != 0) {
            FailAt(escape, "a high surrogate \\u escape without its low surrogate");
          }
          Advance(2);
          const unsigned low = Hex4();
          if (low < 0xDC00 || low > 0xDFFF) {
            FailAt(escape, "a high surrogate \\u escape without its low surrogate");
          }
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(code, &out);
        continue;
      }
      const std::size_t length = Utf8Length();
      if (length == 0) Fail("a text that is not UTF-8 (" + Found() + ")");
      out.append(text_, at_, length);
      Advance(length);
    }
  }

  const std::string& text_;
  const JsonLimits limits_;
  std::size_t at_ = 0;
  TextPosition here_;
};

}  // namespace

TextPosition PositionOfOffset(const std::string& text, std::size_t offset) {
  TextPosition position;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++position.line;
      position.column = 1;
    } else {
      ++position.column;
    }
  }
  position.offset = std::min(offset, text.size());
  return position;
}

bool JsonValue::IsWholeNumber() const {
  return type == Type::kNumber && text.find_first_of(".eE") == std::string::npos;
}

std::optional<std::int64_t> JsonValue::AsInt64() const {
  if (!IsWholeNumber()) return std::nullopt;
  const bool negative = text[0] == '-';
  // Digits summed as a negative value reach INT64_MIN, which has no
  // positive counterpart.
  std::int64_t value = 0;
  for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    const int digit = text[i] - '0';
    if (value < (INT64_MIN + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  if (value == INT64_MIN) return std::nullopt;
  return -value;
}

JsonValue ParseJson(const std::string& text, const JsonLimits& limits) {
  return Reader(text, limits).Document();
}

std::string JsonTypeName(const JsonValue& value) {
  switch (value.type) {
    case JsonValue::Type::kObject:
      return "an object";
    case JsonValue::Type::kList:
      return "a list";
    case JsonValue::Type::kText:
      return "a text";
    case JsonValue::Type::kBoolean:
      return "true/false";
    case JsonValue::Type::kNull:
      return "null";
    case JsonValue::Type::kNumber:
      break;
  }
  return value.IsWholeNumber() ? "a whole number" : "a fractional number";
}

}  // namespace ZVK::Host
