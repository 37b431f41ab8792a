/*
 * Extracts fields from an answer by plain text search, without parsing its structure. The typed
 * readers all go through GetElementText and interpret the text it returns, so a missing element
 * reaches them as empty text and becomes their zero value.
 */
#include "client/base/response_element_reader.h"

#include <cstring>

#include "client/base/decimal_text.h"

namespace ZVK::Platform {

std::string GetElementText(const char* answer, const char* name) {
  if (answer == nullptr || name == nullptr) return std::string();
  const std::string opening = std::string("<") + name + ">";
  const std::string closing = std::string("</") + name + ">";
  const char* open = std::strstr(answer, opening.c_str());
  if (open == nullptr) return std::string();
  const char* close = std::strstr(open, closing.c_str());
  if (close == nullptr) return std::string();
  const char* text = open + opening.size();
  // The closing tag is searched from the opening tag's start; for a name
  // holding '<' it could begin inside the opening tag.
  if (close < text) return std::string();
  // For "<a>12</a>" and the name "a", `text` is at offset 3 and `close` at 5, which gives the two
  // bytes "12".
  return std::string(text, static_cast<size_t>(close - text));
}

std::string ReadString(const char* answer, const char* name) {
  return GetElementText(answer, name);
}

bool ReadBool(const char* answer, const char* name) {
  return GetElementText(answer, name) == "true";
}

std::int64_t ReadInt64(const char* answer, const char* name) {
  // Building the tag and element strings can throw when memory runs out; here that too becomes 0,
  // whereas ReadString and ReadBool let it pass to the caller.
  try {
    return ReadSigned64Decimal(GetElementText(answer, name).c_str());
  } catch (...) {
    return 0;
  }
}

std::uint32_t ReadUInt32(const char* answer, const char* name) {
  try {
    // The temporary string lives until the full expression ends, so its c_str() stays valid during
    // the conversion; "-1" gives 4294967295.
    return ReadUnsigned32Decimal(GetElementText(answer, name).c_str());
  } catch (...) {
    return 0;
  }
}

}  // namespace ZVK::Platform
