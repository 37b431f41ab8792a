// Win32 backend: narrow to UTF-16 conversion.
#include "os/win32/wide_text.h"

namespace ZVK::Os::Win32 {

std::wstring ToWide(const std::string& text, UINT codePage) {
  const int length = static_cast<int>(text.size()) + 1;  // the NUL too
  const int needed = MultiByteToWideChar(codePage, 0, text.c_str(), length, nullptr, 0);
  if (needed <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(codePage, 0, text.c_str(), length, wide.data(), needed);
  wide.resize(wide.find(L'\0'));
  return wide;
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string narrow(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), needed,
                      nullptr, nullptr);
  return narrow;
}

}  // namespace ZVK::Os::Win32
