// POSIX backend of run-time loading: dlopen, dlsym and dlclose.
#include "os/dynamic_library.h"

#include <dlfcn.h>

namespace ZVK::Os {

// Loads a shared library with its symbols bound at once and kept out of the global scope; the
// object owns the handle, so addresses from Symbol must not outlive it.
std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const std::string& path, std::string* error) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (error != nullptr) *error = ::dlerror();
    return nullptr;
  }
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { ::dlclose(handle_); }

void* DynamicLibrary::Symbol(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace ZVK::Os
