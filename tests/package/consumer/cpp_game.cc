// A game in C++ that uses the kit's C++ layers as a studio would: the
// client library (without a launcher, so without a pipe) and, for its
// updater, SolsticeNative.
#include <cstdio>
#include <string>
#include <system_error>

#include "zvk/platform.hpp"
#include "zvk/solstice.hpp"

static_assert(ZVK_PLATFORM_VERSION_MAJOR == EXPECTED_MAJOR &&
                  ZVK_PLATFORM_VERSION_MINOR == EXPECTED_MINOR &&
                  ZVK_PLATFORM_VERSION_PATCH == EXPECTED_PATCH,
              "zvk/platform.hpp gives another version than the package");

int main() {
  zvk::Platform platform;
  // No "/pn" option on our command line: no platform host to talk to.
  const zvk::InitializeResult result = platform.Initialize("1234");
  if (result != zvk::InitializeResult::NoPipeName || zvk::Platform::IsInitialized()) {
    std::printf("FAILED: initialisation without a pipe name gave %d\n", static_cast<int>(result));
    return 1;
  }
  bool called = false;
  if (platform.Login([&](const zvk::LoginResult&) { called = true; }) ||
      platform.RunCallbacks() != 0 || called) {
    std::printf("FAILED: a login before initialisation\n");
    return 1;
  }
  std::error_code error;
  if (!zvk::solstice::Scanner(16).Scan("no-such-file.bin", error).empty() || !error) {
    std::printf("FAILED: a scan of a missing file\n");
    return 1;
  }
  zvk::solstice::ChunkTable table;  // a table of its own, freed at the end
  table.Add({{0x24A000126u, std::string(64, '0'), 3}});
  if (table.Count() != 1 ||
      !zvk::solstice::Scanner(table, 16).FindEvery("no-such-file.bin", error).empty() || !error) {
    std::printf("FAILED: a table of its own\n");
    return 1;
  }
  std::printf("consumer C++ game: kit %d.%d.%d, %s: %s\n", ZVK_PLATFORM_VERSION_MAJOR,
              ZVK_PLATFORM_VERSION_MINOR, ZVK_PLATFORM_VERSION_PATCH,
              std::string(zvk::ToString(result)).c_str(),
              std::string(zvk::ToString(zvk::MessageType::AccessToken)).c_str());
  return 0;
}
