// Windows command-line rules, the same on every platform: our splitter, its
// inverse, and the UTF-8/UTF-16 conversions of the command line.
#include <cstdint>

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

std::u16string Utf16FromUtf8(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char lead = bytes[i];
    size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
      minimum = 0x10000;
    }
    bool valid = length > 0 && i + length <= n;
    for (size_t k = 1; valid && k < length; ++k) {
      valid = (bytes[i + k] & 0xC0) == 0x80;
      code = (code << 6) | (bytes[i + k] & 0x3F);
    }
    valid = valid && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (!valid) {
      out += static_cast<char16_t>(lead);  // keep the byte as it is
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += length;
  }
  return out;
}

std::string Utf8FromUtf16(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

}  // namespace ZVK::Os
