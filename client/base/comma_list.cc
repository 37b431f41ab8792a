/*
 * Cuts a text at each comma in one forward scan: "a,,b," gives "a", "" and "b", as only an empty
 * last piece is dropped.
 */
#include "client/base/comma_list.h"

namespace ZVK::Platform {

std::vector<std::string> SplitOnComma(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
    pieces.push_back(text.substr(start, comma - start));
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace ZVK::Platform
