// Win32 backend of the process information: GetCurrentProcessId and
// GetModuleFileNameW.
#include "os/process_info.h"

#include <windows.h>

#include "os/win32/wide_text.h"

namespace ZVK::Os {

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

std::string ExecutablePath() {
  // GetModuleFileNameW cuts a path that does not fit and then fills the
  // buffer completely; grow until it fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) {
      buffer.resize(n);
      return Win32::Utf8FromWide(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string ExecutableDirectory() {
  std::string path = ExecutablePath();
  const std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return std::string();
  path.resize(separator + 1);
  return path;
}

std::string ProgramFileName(const std::string& stem) { return stem + ".exe"; }

}  // namespace ZVK::Os
