#include "tools/zvk_host/json_locations.h"

namespace ZVK::Host {

TextPosition PositionOfOffset(const std::string& text, size_t offset) {
  TextPosition position;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++position.line;
      position.column = 1;
    } else {
      ++position.column;
    }
  }
  return position;
}

JsonLocations::JsonLocations(const std::string& text) : text_(text) {
  size_t at = 0;
  if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;  // a byte order mark
  at = SkipSpace(at);
  SkipValue(at, "", at);
}

std::string JsonLocations::Child(const std::string& parent, const std::string& key) {
  std::string escaped;
  for (char c : key) {
    if (c == '~') {
      escaped += "~0";
    } else if (c == '/') {
      escaped += "~1";
    } else {
      escaped += c;
    }
  }
  return parent + "/" + escaped;
}

TextPosition JsonLocations::Value(const std::string& path) const {
  const auto found = entries_.find(path);
  return found == entries_.end() ? TextPosition{} : PositionOfOffset(text_, found->second.value);
}

TextPosition JsonLocations::Key(const std::string& path) const {
  const auto found = entries_.find(path);
  return found == entries_.end() ? TextPosition{} : PositionOfOffset(text_, found->second.key);
}

size_t JsonLocations::SkipSpace(size_t at) const {
  while (at < text_.size() &&
         (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r')) {
    ++at;
  }
  return at;
}

// The position after the string whose opening quote is at `at`; its text
// into *decoded. Only \" and \\ are decoded: a key with another escape gets
// a path that the parsed document does not use, so a message about it falls
// back to line 1, column 1. No key this program knows holds one.
size_t JsonLocations::SkipString(size_t at, std::string* decoded) const {
  ++at;
  while (at < text_.size() && text_[at] != '"') {
    if (text_[at] == '\\' && at + 1 < text_.size()) {
      const char next = text_[at + 1];
      if (decoded != nullptr)
        *decoded += (next == '"' || next == '\\') ? std::string(1, next) : text_.substr(at, 2);
      at += 2;
      continue;
    }
    if (decoded != nullptr) *decoded += text_[at];
    ++at;
  }
  return at + 1;
}

size_t JsonLocations::SkipValue(size_t at, const std::string& path, size_t keyAt) {
  entries_[path] = {keyAt, at};
  if (at >= text_.size()) return at;
  const char c = text_[at];
  if (c == '"') return SkipString(at, nullptr);
  if (c == '{' || c == '[') {
    const char end = c == '{' ? '}' : ']';
    at = SkipSpace(at + 1);
    size_t index = 0;
    while (at < text_.size() && text_[at] != end) {
      if (c == '{') {
        std::string key;
        const size_t memberKey = at;
        at = SkipSpace(SkipString(at, &key));
        at = SkipSpace(at + 1);  // the colon
        at = SkipValue(at, Child(path, key), memberKey);
      } else {
        at = SkipValue(at, Child(path, std::to_string(index++)), at);
      }
      at = SkipSpace(at);
      if (at < text_.size() && text_[at] == ',') at = SkipSpace(at + 1);
    }
    return at + 1;
  }
  // A number, true, false or null: up to the next delimiter.
  while (at < text_.size() && text_[at] != ',' && text_[at] != '}' && text_[at] != ']' &&
         text_[at] != ' ' && text_[at] != '\t' && text_[at] != '\n' && text_[at] != '\r') {
    ++at;
  }
  return at;
}

}  // namespace ZVK::Host
