// UTF-8 and UTF-16, converted the same way on every platform: the texts of
// the command line, of paths and of pipe names cross between the two here.
//
// Thread rule: pure functions; any thread.
#pragma once

#include <string>

namespace ZVK::Os {

// UTF-8 to UTF-16. A byte that does not start a valid UTF-8 sequence becomes
// one code unit of its own value, so no byte is lost.
std::u16string Utf16FromUtf8(const std::string& text);

// UTF-16 to UTF-8 (unpaired surrogates become U+FFFD).
std::string Utf8FromUtf16(const std::u16string& text);

// True when every surrogate of `text` is paired, so that Utf8FromUtf16 and
// Utf16FromUtf8 give `text` back unchanged.
bool IsWellFormedUtf16(const std::u16string& text);

}  // namespace ZVK::Os
