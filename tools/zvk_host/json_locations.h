// Where each member and element of a JSON text stands, so that messages
// about a value can name its line and column. The text is parsed by
// nlohmann-json; this only walks it again to note positions.
//
// Thread-safe: an object is not changed after construction.
#pragma once

#include <map>
#include <string>

namespace ZVK::Host {

struct TextPosition {
  int line = 1;    // from 1
  int column = 1;  // from 1, in bytes
};

// The position of byte `offset` of `text`.
TextPosition PositionOfOffset(const std::string& text, size_t offset);

class JsonLocations {
 public:
  // REQUIRES: `text` is valid JSON (as nlohmann-json accepted it).
  explicit JsonLocations(const std::string& text);

  // Paths are JSON pointers ("" for the whole text, "/purchase/0/delay_ms").
  // Where the value at `path` starts; line 1, column 1 when unknown.
  TextPosition Value(const std::string& path) const;
  // Where the key of the member at `path` starts (its opening quote); the
  // value's position for array elements and the whole text.
  TextPosition Key(const std::string& path) const;

  // `parent` + "/" + `key`, with '~' and '/' escaped as JSON pointers do.
  static std::string Child(const std::string& parent, const std::string& key);

 private:
  struct Entry {
    size_t key = 0;
    size_t value = 0;
  };
  size_t SkipValue(size_t at, const std::string& path, size_t keyAt);
  size_t SkipSpace(size_t at) const;
  size_t SkipString(size_t at, std::string* decoded) const;

  const std::string& text_;
  std::map<std::string, Entry> entries_;
};

}  // namespace ZVK::Host
