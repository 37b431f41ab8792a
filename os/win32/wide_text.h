// Win32 backend: the wide strings of the Windows API at the edge of the OS
// layer, converted by the OS layer's one converter (Utf16FromUtf8 and
// Utf8FromUtf16 in os/unicode_text.h). No text of ours goes through a code
// page.
#pragma once

#include <string>

namespace ZVK::Os::Win32 {

// UTF-8 to a wide string (Utf16FromUtf8: a byte that starts no valid
// sequence becomes one unit of its own value).
std::wstring WideFromUtf8(const std::string& text);

// A wide string to UTF-8 (Utf8FromUtf16: unpaired surrogates become U+FFFD).
std::string Utf8FromWide(const std::wstring& text);

}  // namespace ZVK::Os::Win32
