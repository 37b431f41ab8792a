// Win32 backend of caller files: file HANDLEs.
#include "os/caller_file.h"

#include <windows.h>

#include "os/win32/wide_text.h"

namespace ZVK::Os {
namespace {

// Opens, sizes, reads and closes files through Win32 handles that callers hold as NativeFile
// values, turned back into a HANDLE here. ReadFromFile passes no offset, so successive reads
// continue from the handle's own position. A failed open gives kInvalidNativeFile, which CloseFile
// ignores.
HANDLE AsHandle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

bool QueryFileSize(NativeFile file, std::uint64_t* size) {
  LARGE_INTEGER value{};
  if (!GetFileSizeEx(AsHandle(file), &value) || value.QuadPart < 0) return false;
  *size = static_cast<std::uint64_t>(value.QuadPart);
  return true;
}

bool ReadFromFile(NativeFile file, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with 0 bytes, so true with *bytesRead at 0 means the
  // end.
  const BOOL ok = ReadFile(AsHandle(file), buffer, size, &got, nullptr);
  *bytesRead = ok ? got : 0;
  return ok != FALSE;
}

NativeFile OpenFileForReading(const std::string& utf8Path, std::uint32_t* error) {
  const std::wstring wide = Win32::WideFromUtf8(utf8Path);
  HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return kInvalidNativeFile;
  }
  return reinterpret_cast<NativeFile>(handle);
}

void CloseFile(NativeFile file) {
  if (file != kInvalidNativeFile) CloseHandle(AsHandle(file));
}

}  // namespace ZVK::Os
