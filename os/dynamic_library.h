// Loading a shared library at run time, as a game or an engine does with a
// plug-in: for tests that load and unload the shipped libraries.
//
// Not thread-safe: one object is used by one thread.
#pragma once

#include <memory>
#include <string>

namespace ZVK::Os {

class DynamicLibrary {
 public:
  // Loads the library at `path`; null when that fails (the system's reason
  // in *error).
  static std::unique_ptr<DynamicLibrary> Load(const std::string& path, std::string* error);

  // Unloads it (the system may keep a pinned library).
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // The address of the exported function `name`, or null.
  void* Symbol(const char* name) const;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace ZVK::Os
