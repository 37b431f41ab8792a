// Manifest paths: the checks and the case folding.
#include "tools/zvk_update/update_paths.h"

#include <cstdint>
#include <map>

#include "tools/common/printable_text.h"

namespace ZVK::Update {
namespace {

// Decodes the code point at `at`; -1 for a byte that does not begin valid
// UTF-8 (overlong forms, surrogates and values above U+10FFFF included).
long DecodeAt(std::string_view text, std::size_t* at) {
  // Plain char may be signed, and a byte such as 0xC3 would then be negative and pass for ASCII in
  // the test below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(*at);
  if (first < 0x80) {
    ++*at;
    return first;
  }
  int extra;
  long value;
  long least;
  // The high bits of the first byte give the number of bytes that follow. `least` is the smallest
  // code point that needs that many: C0 80 would decode to 0, below 0x80, and is refused as
  // overlong.
  if ((first & 0xE0) == 0xC0) {
    extra = 1, value = first & 0x1F, least = 0x80;
  } else if ((first & 0xF0) == 0xE0) {
    extra = 2, value = first & 0x0F, least = 0x800;
  } else if ((first & 0xF8) == 0xF0) {
    extra = 3, value = first & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  // The last byte of the sequence lies at *at + extra, so a text cut off inside a character is
  // refused before anything past its end is read.
  if (*at + extra >= text.size()) return -1;
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = byte(*at + i);
    if ((next & 0xC0) != 0x80) return -1;
    // Each following byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    value = value << 6 | (next & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
  *at += static_cast<std::size_t>(extra) + 1;
  return value;
}

// The inverse of DecodeAt, for code points in its range: it appends the shortest form, so 0x44F
// becomes D1 8F.
void Encode(long c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | c >> 6));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | c >> 12));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | c >> 18));
    out->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The lowercase letter of an uppercase one in the scripts named in the
// header; any other code point unchanged.
long Fold(long c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // 0xD7 is the multiplication sign; adding 32 would turn it into the division sign at 0xF7.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;  // Latin-1
  // The one capital here whose small letter lies back in Latin-1, so no fixed step of its
  // neighbours fits.
  if (c == 0x178) return 0xFF;
  const bool even = c % 2 == 0;
  if (((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) &&
      even) {
    return c + 1;  // Latin Extended-A, uppercase on even code points
  }
  // In these two ranges the capitals stand on odd code points: 0x139 folds to 0x13A.
  if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && !even) return c + 1;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
  // These capitals lie 0x50 below their small letters, not 0x20: 0x401 folds to 0x451.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

}  // namespace

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string PathFault(std::string_view path) {
  if (path.empty()) return "an empty path";
  if (path.size() > kMaxPathBytes) {
    return "a path longer than " + std::to_string(kMaxPathBytes) + " bytes";
  }
  // Checking the encoding first lets the searches below work on single bytes, since in valid UTF-8
  // no byte of a longer character equals '/', '\' or ':'.
  for (std::size_t at = 0; at < path.size();) {
    const long c = DecodeAt(path, &at);
    if (c < 0) return "not UTF-8";
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return "a control character";
  }
  if (path.front() == '/') return "an absolute path";
  if (path.find('\\') != std::string_view::npos) return "a backslash, a separator on Windows";
  if (path.find(':') != std::string_view::npos) return "a colon, a drive or stream on Windows";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('/', start);
    const std::string_view component =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // For "a/" the last round starts at the end of the text, where substr still gives an empty
    // component, so a trailing '/' is caught as well as "//".
    if (component.empty()) return "an empty component (\"//\" or a '/' at the end)";
    if (component == "." || component == "..") return "a \".\" or \"..\" component";
    if (component.back() == '.' || component.back() == ' ') {
      return "a name that ends in '.' or ' ', which Windows drops";
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (EndsWith(path, kPartSuffix)) {
    return std::string("a name that ends in \"") + kPartSuffix +
           "\", which the tool keeps for itself";
  }
  return "";
}

std::string FoldedPath(std::string_view path) {
  std::string folded;
  folded.reserve(path.size());
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t before = at;
    const long c = DecodeAt(path, &at);
    if (c < 0) {
      // A byte that cannot be decoded is copied as it is and skipped alone, so the loop moves on
      // for any input and loses nothing.
      folded.push_back(path[before]);
      at = before + 1;
      continue;
    }
    Encode(Fold(c), &folded);
  }
  return folded;
}

std::string QuotedPath(std::string_view path) {
  constexpr std::size_t kShown = 200;
  if (path.size() <= kShown) return "'" + Tools::PrintableText(path) + "'";
  return "'" + Tools::PrintableText(path.substr(0, kShown)) + "...'";
}

std::string PathSetFault(const std::vector<std::string>& paths) {
  // The map points into `paths` and must be filled completely before the second loop, because a
  // file "a" may be listed after "a/b".
  std::map<std::string, const std::string*> files;  // folded -> first path
  for (const std::string& path : paths) {
    const auto [it, inserted] = files.emplace(FoldedPath(path), &path);
    if (!inserted) {
      if (*it->second == path) return "the path " + QuotedPath(path) + " is listed twice";
      return "the paths " + QuotedPath(*it->second) + " and " + QuotedPath(path) +
             " differ only in case, which makes them one file on Windows";
    }
  }
  for (const std::string& path : paths) {
    const std::string folded = FoldedPath(path);
    // Looks up each folder above the path: for "a/b/c" these are "a" and "a/b". Folded text is
    // used on both sides, so the file "A" also clashes with "a/b".
    for (std::size_t slash = folded.find('/'); slash != std::string::npos;
         slash = folded.find('/', slash + 1)) {
      const auto it = files.find(folded.substr(0, slash));
      if (it != files.end()) {
        return QuotedPath(*it->second) + " is a file, and a folder of " + QuotedPath(path);
      }
    }
  }
  return "";
}

std::filesystem::path FromUtf8(std::string_view text) {
  // The char8_t string marks the text as UTF-8; a plain char string would be read in the system's
  // code page on Windows.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string ToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path Under(const std::filesystem::path& root, std::string_view relative) {
  // An absolute right side would replace `root` here, so `relative` must be a path that PathFault
  // accepts.
  return root / FromUtf8(relative);
}

}  // namespace ZVK::Update
