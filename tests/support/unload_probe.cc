// A game that loads the client library at run time, as an engine loads a
// plug-in, sends a login and unloads the library while the answer is still
// on its way; then it lives on for a while. It prints "key=value" lines.
//
// Usage: zvk_unload_probe LIBRARY_PATH (started by a host, with "/pn").
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "os/dynamic_library.h"

namespace {

void Print(const char* key, const std::string& value) {
  std::printf("%s=%s\n", key, value.c_str());
  std::fflush(stdout);
}

// The exports it calls, by their C types (the calling convention is the
// platform's default for these exports).
using Initialize = std::int32_t (*)(const char*);
using Login = std::uint64_t (*)();

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string error;
  auto library = ZVK::Os::DynamicLibrary::Load(argv[argc - 1], &error);
  if (!library) {
    Print("load_error", error);
    return 3;
  }
  auto initialize = reinterpret_cast<Initialize>(library->Symbol("zvk_PlatformInitializeWindows"));
  auto login = reinterpret_cast<Login>(library->Symbol("zvk_Login"));
  if (initialize == nullptr || login == nullptr) return 4;
  Print("result", std::to_string(initialize("1234")));
  Print("id", std::to_string(login()));
  library.reset();  // unloaded while the host still holds the answer
  Print("unloaded", "1");
  // The answer arrives meanwhile and a worker turns it into a message.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Print("alive", "1");
  return 0;
}
