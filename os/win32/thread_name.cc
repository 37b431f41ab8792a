// Win32 backend of thread names: SetThreadDescription and
// GetThreadDescription, found in kernel32 at run time. They came with
// Windows 10 version 1607; mingw's import libraries and some Wine versions
// lack them, so a missing function means "cannot name threads".
#include "os/thread_name.h"

#include <windows.h>

#include "os/win32/wide_text.h"

namespace ZVK::Os {
namespace {

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);

// The kernel32 export `name` as a `Function`, or null. kernel32 is loaded in
// every process and never unloaded, so the pointer stays valid.
template <typename Function>
Function Kernel32Function(const char* name) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return nullptr;
  // Through a plain function pointer type: FARPROC and the real signature
  // differ, which the compiler would otherwise warn about.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(kernel32, name)));
}

}  // namespace

bool SetCurrentThreadName(const std::string& name) {
  const auto setDescription =
      Kernel32Function<SetThreadDescriptionFunction>("SetThreadDescription");
  if (setDescription == nullptr) return false;
  const std::wstring wide = Win32::WideFromUtf8(ShortThreadName(name));
  return SUCCEEDED(setDescription(GetCurrentThread(), wide.c_str()));
}

std::string CurrentThreadName() {
  const auto getDescription =
      Kernel32Function<GetThreadDescriptionFunction>("GetThreadDescription");
  if (getDescription == nullptr) return std::string();
  PWSTR description = nullptr;
  if (FAILED(getDescription(GetCurrentThread(), &description)) || description == nullptr) {
    return std::string();
  }
  const std::string name = Win32::Utf8FromWide(description);
  LocalFree(description);
  return name;
}

}  // namespace ZVK::Os
