// Request load benchmark.
//
// What it measures, in each run: a game process (this program again, with
// --game) initialises the shipped library and makes --threads game threads
// (16) each make --requests requests (10,000) of six kinds: login, feed
// share, purchase, app request, Ember token and app event. Each thread waits
// for the message of a request before it makes the next; one more thread
// pops the messages. This process serves the pipe as the host and answers
// every request at once (tests/load/fast_answers.h).
//   requests/s          every request made, divided by the time from the
//                       first call until the last game thread ended;
//   call to pop         for each request with a message: from just before
//                       the call until the popping thread popped it; the
//                       median, the 99th percentile and the largest;
//   faults              missing, repeated, unmatched, wrong type or wrong
//                       record: anything but 0 spoils the figures.
// The worker pool runs one pipe exchange at a time (a request and, after
// it, its answer's delivery), so the figures are bounded by the pipe's round
// trip: compare with login_round_trip's raw pipe figure.
//
// Its own harness rather than Google Benchmark's: one sample is a whole run
// of 160,000 requests spread over 16 threads of another process, with one
// latency per request; Google Benchmark times an iteration body on its own
// thread, which this is not.
//
//   request_load_bench [--threads N] [--requests N] [--runs N]
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/zvk_platform.h"
#include "os/child_process.h"
#include "os/process_info.h"
#include "os/temporary_directory.h"
#include "tests/load/fast_answers.h"
#include "tests/load/request_load.h"
#include "tools/platform_host/platform_host.h"

namespace {

using Lines = std::map<std::string, std::string>;

Lines ReadLines(const std::string& path) {
  std::ifstream file(path);
  Lines lines;
  std::string line;
  while (std::getline(file, line)) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) lines[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return lines;
}

double Number(const Lines& lines, const std::string& key) {
  const auto found = lines.find(key);
  return found == lines.end() ? -1 : std::stod(found->second);
}

// The game's side: this program started by the host with "/pn <pipe>".
int RunGame(const ZVK::Load::LoadOptions& options) {
  const zvkPlatformInitializeResult result = zvk_PlatformInitializeWindows("1234");
  std::printf("result=%d\n", result);
  if (result != 0) return 1;
  std::printf("%s", ZVK::Load::DescribeOutcome(ZVK::Load::RunRequestLoad(options)).c_str());
  return 0;
}

// One run: serve the pipe, start the game, wait for it; its lines, empty
// when it failed.
Lines RunOnce(const ZVK::Load::LoadOptions& options) {
  ZVK::Load::FastAnswers answers;
  ZVK::Host::PlatformHost host(ZVK::Host::UniquePipeName("load-bench"));
  host.ServeInBackground([&](const std::string& request) { return answers.Answer(request); });
  ZVK::Host::GameLaunch launch{ZVK::Os::ExecutablePath(),
                               {"--game", "--threads", std::to_string(options.threads),
                                "--requests", std::to_string(options.requestsPerThread)}};
  launch.output.stdoutPath = ZVK::Os::SystemTemporaryDirectory() + "zvk-load-bench-" +
                             std::to_string(ZVK::Os::CurrentProcessId()) + ".txt";
  int status = -1;
  auto game = host.StartGame(launch);
  const bool ended = game->Wait(30 * 60 * 1000, &status);
  game.reset();
  host.Stop();
  Lines lines = ReadLines(launch.output.stdoutPath);
  std::remove(launch.output.stdoutPath.c_str());
  if (!ended || status != 0) {
    std::fprintf(stderr, "the game failed (status %d)\n", status);
    return {};
  }
  if (answers.Unknown() != 0) std::fprintf(stderr, "the host got unknown requests\n");
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Request load: game threads through the library against a host that answers at once."};
  ZVK::Load::LoadOptions options;
  int runs = 3;
  bool game = false;
  app.add_option("--threads", options.threads, "game threads")->check(CLI::Range(1, 256));
  app.add_option("--requests", options.requestsPerThread, "requests per game thread")
      ->check(CLI::Range(1, 10000000));
  app.add_option("--runs", runs, "runs, each in a fresh game process")->check(CLI::Range(1, 100));
  // The game's side, started by the benchmark itself; not for people.
  app.add_flag("--game", game)->group("");
  app.allow_extras();  // the "/pn <pipe>" that the host puts first
  CLI11_PARSE(app, argc, argv);
  if (game) return RunGame(options);

  std::printf("%d game threads x %d requests, %u hardware threads\n", options.threads,
              options.requestsPerThread, std::thread::hardware_concurrency());
  std::printf("%4s %12s %10s %10s %10s %8s\n", "run", "requests/s", "p50 us", "p99 us", "max us",
              "faults");
  std::vector<double> rates, p50s, p99s;
  for (int run = 1; run <= runs; ++run) {
    const Lines lines = RunOnce(options);
    if (lines.empty()) return 1;
    double faults = 0;
    for (const char* key : {"zero_ids", "repeated_ids", "missing", "repeated", "unmatched",
                            "wrong_type", "wrong_record"}) {
      faults += Number(lines, key);
    }
    if (Number(lines, "app_events_confirmed") != 1) ++faults;
    rates.push_back(Number(lines, "requests_per_second"));
    p50s.push_back(Number(lines, "p50_us"));
    p99s.push_back(Number(lines, "p99_us"));
    std::printf("%4d %12.0f %10.1f %10.1f %10.1f %8.0f\n", run, rates.back(), p50s.back(),
                p99s.back(), Number(lines, "max_us"), faults);
    std::fflush(stdout);
  }
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  std::printf("median of %d runs: %.0f requests/s, call to pop p50 %.1f us, p99 %.1f us\n", runs,
              median(rates), median(p50s), median(p99s));
  return 0;
}
