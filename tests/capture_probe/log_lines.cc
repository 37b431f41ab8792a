/*
 * Cuts a log's text into lines and checks or removes the fixed 23-character stamp at the start of
 * a line.
 */
#include "tests/capture_probe/log_lines.h"

#include <cctype>

namespace ZVK::Testing {

std::vector<std::string> SplitLogLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    // Steps over the '\n', so a final break adds no empty line: "a\n\nb\n" gives "a", "" and "b".
    begin = end + 1;
  }
  return lines;
}

bool StartsWithTimeStamp(const std::string& line) {
  const std::string pattern = "[ dddd-dd-dd dd:dd:dd ]";
  if (line.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // std::isdigit is undefined for negative values, which a plain char may hold.
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (pattern[i] == 'd' ? !std::isdigit(c) : c != static_cast<unsigned char>(pattern[i])) {
      return false;
    }
  }
  return true;
}

std::string AfterTimeStamp(const std::string& line) {
  return line.size() < 23 ? std::string() : line.substr(23);
}

}  // namespace ZVK::Testing
