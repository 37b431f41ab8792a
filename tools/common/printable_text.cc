#include "tools/common/printable_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace ZVK::Tools {
namespace {

// The length of the well-formed UTF-8 sequence of two or more bytes that
// starts at `at`, or 0 (overlong forms and surrogates are not well-formed).
std::size_t MultiByteLength(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u;
  };
  const auto continuation = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
  const unsigned b0 = byte(0), b1 = byte(1);
  if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F)) return 0;
    return continuation(1) && continuation(2) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F)) return 0;
    return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

// Appends the printable form of the character at `at` to `out` (when given)
// and returns how many bytes it took.
std::size_t AppendPrintable(std::string_view bytes, std::size_t at, std::string* out) {
  const unsigned char c = static_cast<unsigned char>(bytes[at]);
  const auto escape = [&](const char* text) {
    if (out != nullptr) *out += text;
    return std::size_t{1};
  };
  if (c == '\\') return escape("\\\\");
  if (c == '\t') return escape("\\t");
  if (c == '\n') return escape("\\n");
  if (c == '\r') return escape("\\r");
  if (c >= 0x20 && c < 0x7F) {
    if (out != nullptr) *out += static_cast<char>(c);
    return 1;
  }
  std::size_t length = c >= 0x80 ? MultiByteLength(bytes, at) : 0;
  // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
  if (length == 2 && c == 0xC2 && static_cast<unsigned char>(bytes[at + 1]) < 0xA0) length = 0;
  if (length > 0) {
    if (out != nullptr) out->append(bytes.substr(at, length));
    return length;
  }
  if (out != nullptr) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    *out += hex;
  }
  return 1;
}

// Characters of printable text (which holds only ASCII and whole UTF-8
// sequences): its bytes that are not continuation bytes.
std::size_t CharacterCount(const std::string& printable) {
  return static_cast<std::size_t>(std::count_if(printable.begin(), printable.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

std::string PrintableText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) at += AppendPrintable(bytes, at, &out);
  return out;
}

bool IsPrintableText(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const char c = bytes[at];
    if (c == '\\' || c == '\t' || c == '\n' || c == '\r') return false;
    const std::size_t taken = AppendPrintable(bytes, at, nullptr);
    const unsigned char first = static_cast<unsigned char>(c);
    if (taken == 1 && (first < 0x20 || first >= 0x7F)) return false;
    at += taken;
  }
  return true;
}

std::string LineField(std::string_view bytes) {
  bool plain = bytes.empty() || bytes[0] != '"';
  for (std::size_t at = 0; plain && at < bytes.size();) {
    const char c = bytes[at];
    if (c == '\\') {
      ++at;
      continue;
    }
    if (c == '\t' || c == '\n' || c == '\r') plain = false;
    const std::size_t taken = AppendPrintable(bytes, at, nullptr);
    const unsigned char first = static_cast<unsigned char>(c);
    if (taken == 1 && (first < 0x20 || first >= 0x7F)) plain = false;
    at += taken;
  }
  if (plain) return std::string(bytes);
  std::string quoted = "\"";
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes[at] == '"') {
      quoted += "\\\"";
      ++at;
    } else {
      at += AppendPrintable(bytes, at, &quoted);
    }
  }
  return quoted + "\"";
}

std::string LineWithCaret(const std::string& text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t begin = 0;  // of the line that holds the offset
  if (offset > 0) {
    const std::size_t lineFeed = text.rfind('\n', offset - 1);
    if (lineFeed != std::string::npos) begin = lineFeed + 1;
  }
  std::size_t end = text.find('\n', offset);
  if (end == std::string::npos) end = text.size();

  // About 60 characters before the offset and 20 after it (an escaped
  // byte counting as the four it shows); a cut falls between characters.
  constexpr std::size_t kBefore = 60, kAfter = 20;
  std::vector<std::string> before;  // the characters before the offset, nearest first
  std::size_t width = 0;
  std::size_t at = offset;
  while (at > begin && width < kBefore) {
    // A character is at most 4 bytes long.
    const std::size_t lowest = std::max(begin, at >= 4 ? at - 4 : 0);
    std::size_t start = at - 1;
    while (start > lowest && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::string piece;
    if (start + AppendPrintable(text, start, &piece) != at) {
      piece.clear();  // not one character: the last byte alone
      start = at - 1;
      AppendPrintable(text, start, &piece);
    }
    width += CharacterCount(piece);
    before.push_back(std::move(piece));
    at = start;
  }
  std::string shown = at > begin ? "..." : "";
  for (auto piece = before.rbegin(); piece != before.rend(); ++piece) shown += *piece;
  const std::size_t caretColumn = CharacterCount(shown);
  width = 0;
  at = offset;
  while (at < end && width < kAfter) {
    std::string piece;
    at += AppendPrintable(text, at, &piece);
    width += CharacterCount(piece);
    shown += piece;
  }
  if (at < end) shown += "...";
  return shown + "\n" + std::string(caretColumn, ' ') + "^\n";
}

}  // namespace ZVK::Tools
