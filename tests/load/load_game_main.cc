// The load game: a game process that initialises the shipped library from
// the "/pn" that its host gave it, runs the load (request_load.h) and prints
// the outcome as "key=value" lines. Exit status 0 when the library
// initialised, 1 otherwise, 2 for bad arguments.
//
//   zvk_load_game /pn <pipe> [--threads N] [--requests N] [--message-timeout MS]
#include <cstdio>
#include <string>
#include <vector>

#include "client/zvk_platform.h"
#include "tests/load/request_load.h"

namespace {

// The number after `name`, or `fallback` when absent; -1 when not a number.
int IntArgument(const std::vector<std::string>& args, const std::string& name, int fallback) {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != name) continue;
    try {
      return std::stoi(args[i + 1]);
    } catch (...) {
      return -1;
    }
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  ZVK::Load::LoadOptions options;
  options.threads = IntArgument(args, "--threads", options.threads);
  options.requestsPerThread = IntArgument(args, "--requests", options.requestsPerThread);
  options.messageTimeoutMs = IntArgument(args, "--message-timeout", options.messageTimeoutMs);
  if (options.threads < 1 || options.requestsPerThread < 0 || options.messageTimeoutMs < 1) {
    std::fprintf(stderr, "usage: zvk_load_game /pn <pipe> [--threads N] [--requests N]\n");
    return 2;
  }
  const zvkPlatformInitializeResult result = zvk_PlatformInitializeWindows("1234");
  std::printf("result=%d\n", result);
  if (result != 0) return 1;
  std::printf("%s", ZVK::Load::DescribeOutcome(ZVK::Load::RunRequestLoad(options)).c_str());
  std::fflush(stdout);
  return 0;
}
