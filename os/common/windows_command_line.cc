// Windows command-line rules, the same on every platform: our splitter and
// its inverse.
#include "os/command_line.h"

namespace ZVK::Os {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<std::u16string> SplitWindowsCommandLine(const std::u16string& commandLine) {
  // The text ends at its first NUL, as a C string would.
  const std::u16string line = commandLine.substr(0, commandLine.find(u'\0'));
  const size_t n = line.size();
  size_t i = 0;
  std::vector<std::u16string> arguments;

  // The program name: no escapes, quotes only delimit it.
  std::u16string program;
  if (i < n && line[i] == u'"') {
    for (++i; i < n && line[i] != u'"'; ++i) program += line[i];
    if (i < n) ++i;  // the closing quote
  } else {
    for (; i < n && !IsBlank(line[i]); ++i) program += line[i];
  }
  arguments.push_back(std::move(program));

  while (i < n && IsBlank(line[i])) ++i;
  if (i == n) return arguments;

  std::u16string current;
  int quotes = 0;          // 1 while inside a quoted part
  size_t backslashes = 0;  // run of backslashes right before the current character
  while (i < n) {
    const char16_t c = line[i];
    if (IsBlank(c) && quotes == 0) {
      arguments.push_back(std::move(current));
      current.clear();
      backslashes = 0;
      while (i < n && IsBlank(line[i])) ++i;
      if (i == n) return arguments;
      continue;
    }
    if (c == u'\\') {
      current += c;
      ++backslashes;
      ++i;
      continue;
    }
    if (c != u'"') {
      current += c;
      backslashes = 0;
      ++i;
      continue;
    }
    // A quote. 2n backslashes before it: n remain and the quote counts as a
    // delimiter; 2n+1: n remain and the quote is literal.
    if (backslashes % 2 == 0) {
      current.resize(current.size() - backslashes / 2);
      ++quotes;
    } else {
      current.resize(current.size() - backslashes / 2 - 1);
      current += u'"';
    }
    backslashes = 0;
    // Further quotes of the same run count on: every third one (the opening
    // quote included) is a literal quote; a count of two closes the part.
    for (++i; i < n && line[i] == u'"'; ++i) {
      if (++quotes == 3) {
        current += u'"';
        quotes = 0;
      }
    }
    if (quotes == 2) quotes = 0;
  }
  arguments.push_back(std::move(current));
  return arguments;
}

std::u16string QuoteWindowsArgument(const std::u16string& argument, bool isProgramName) {
  if (isProgramName) {
    std::u16string bare;
    bool needsQuotes = argument.empty();
    for (char16_t c : argument) {
      if (c == u'"') continue;
      needsQuotes = needsQuotes || IsBlank(c);
      bare += c;
    }
    if (!needsQuotes && !argument.empty() && argument[0] == u'"') needsQuotes = true;
    return needsQuotes ? u"\"" + bare + u"\"" : bare;
  }
  if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string::npos) {
    return argument;
  }
  std::u16string quoted = u"\"";
  size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') {
      quoted.append(2 * backslashes + 1, u'\\');
    } else {
      quoted.append(backslashes, u'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, u'\\');  // they stand before the closing quote
  quoted += u'"';
  return quoted;
}

std::u16string JoinWindowsCommandLine(const std::vector<std::u16string>& arguments) {
  std::u16string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += u' ';
    line += QuoteWindowsArgument(arguments[i], i == 0);
  }
  return line;
}

}  // namespace ZVK::Os
