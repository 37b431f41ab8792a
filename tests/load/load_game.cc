/*
 * Turns the command line into one run of the load and a report on standard output. The options are
 * read and checked first, then the library is initialised, and only then does a burst, a run of
 * pairs or the mixed load start, so arguments that fail the check never reach the library. What
 * the run finds goes out as text and does not alter the exit status.
 */
#include "tests/load/load_game.h"

#include <cstdio>

#include "client/zvk_platform.h"
#include "tests/load/login_burst.h"
#include "tests/load/request_load.h"

namespace ZVK::Load {
namespace {

// The number after `name`, or `fallback` when absent; -1 when not a number.
int IntArgument(const std::vector<std::string>& args, const std::string& name, int fallback) {
  // A name in last place has no value after it and counts as absent; when a name is given twice,
  // the first one wins.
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

int RunLoadGame(const std::vector<std::string>& args) {
  const int burst = IntArgument(args, "--burst", 0);
  const int pairs = IntArgument(args, "--pairs", 0);
  LoadOptions options;
  options.threads = IntArgument(args, "--threads", burst > 0 ? 1 : options.threads);
  options.requestsPerThread = IntArgument(args, "--requests", options.requestsPerThread);
  options.messageTimeoutMs = IntArgument(args, "--message-timeout", options.messageTimeoutMs);
  // IntArgument's -1 lies outside each of these ranges, so a value it could not read ends in the
  // usage text too.
  if (burst < 0 || pairs < 0 || options.threads < 1 || options.requestsPerThread < 0 ||
      options.messageTimeoutMs < 1) {
    std::fprintf(stderr,
                 "usage: zvk_load_game /pn <pipe> [--burst N | --pairs N] [--threads N] "
                 "[--requests N] [--message-timeout MS]\n");
    return 2;
  }
  const zvkPlatformInitializeResult result = zvk_PlatformInitializeWindows("1234");
  std::printf("result=%d\n", result);
  if (result != 0) return 1;
  std::string outcome;
  if (burst > 0) {
    outcome = DescribeBurst(RunLoginBurst({options.threads, burst, options.messageTimeoutMs}));
  } else if (pairs > 0) {
    outcome = DescribePairs(RunLoginPairs(pairs, options.messageTimeoutMs));
  } else {
    outcome = DescribeOutcome(RunRequestLoad(options));
  }
  std::printf("%s", outcome.c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace ZVK::Load
