// Win32 backend of the temporary directory: GetTempPathW.
#include "os/temporary_directory.h"

#include <windows.h>

#include "os/win32/wide_text.h"

namespace ZVK::Os {

std::string SystemTemporaryDirectory() {
  // The returned length excludes the NUL; a larger value than the buffer
  // is the size needed, NUL included.
  std::wstring buffer(MAX_PATH + 1, L'\0');
  DWORD n = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (n >= buffer.size()) {
    buffer.resize(n);
    n = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  if (n == 0 || n >= buffer.size()) return std::string();
  buffer.resize(n);
  std::string directory = Win32::Utf8FromWide(buffer);
  if (directory.back() != '\\' && directory.back() != '/') directory += '\\';
  return directory;
}

}  // namespace ZVK::Os
