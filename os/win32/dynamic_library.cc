// Win32 backend of run-time loading: LoadLibraryW, GetProcAddress and
// FreeLibrary.
#include "os/dynamic_library.h"

#include <windows.h>

#include "os/system_error_text.h"
#include "os/unicode_text.h"

namespace ZVK::Os {

// Loads a library from a UTF-8 path and ties it to the returned object, whose destructor unloads
// it; pointers from Symbol must not be used after that. Failure returns null, with the system's
// text in *error if given.
std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const std::string& path, std::string* error) {
  const std::u16string wide = Utf16FromUtf8(path);
  HMODULE module = ::LoadLibraryW(reinterpret_cast<const wchar_t*>(wide.c_str()));
  if (module == nullptr) {
    if (error != nullptr) *error = SystemErrorText(GetLastError());
    return nullptr;
  }
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(module));
}

DynamicLibrary::~DynamicLibrary() { ::FreeLibrary(static_cast<HMODULE>(handle_)); }

// Null when the library exports no such name.
void* DynamicLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace ZVK::Os
