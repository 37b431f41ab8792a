// Win32 backend: narrow to UTF-16 conversion at the edge of the OS layer.
#pragma once

#include <windows.h>

#include <string>

namespace ZVK::Os::Win32 {

// Converts `text` with `codePage` (CP_ACP or CP_UTF8), flags 0, including its
// terminating NUL; the result ends at the first NUL. Empty on failure.
std::wstring ToWide(const std::string& text, UINT codePage);

// UTF-16 to UTF-8.
std::string ToUtf8(const std::wstring& text);

}  // namespace ZVK::Os::Win32
