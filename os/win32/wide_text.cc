// Win32 backend: wide strings of the Windows API.
#include "os/win32/wide_text.h"

#include "os/unicode_text.h"

namespace ZVK::Os::Win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t expected on Windows");

std::wstring WideFromUtf8(const std::string& text) {
  const std::u16string utf16 = Utf16FromUtf8(text);
  return std::wstring(utf16.begin(), utf16.end());
}

std::string Utf8FromWide(const std::wstring& text) {
  return Utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

}  // namespace ZVK::Os::Win32
