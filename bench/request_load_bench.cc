// Request load benchmark.
//
// What it measures. Each run is a game process of its own (this program
// again, with --game; or the load game of another build, --compare) that
// initialises the shipped library and makes its requests, while this
// process serves the pipe as the host and answers every request at once.
//   BM_LoginBurst/<game>/threads:T/logins:N
//       T game threads each make N logins back to back without waiting for
//       answers; one more thread pops (tests/load/login_burst.h). The time is
//       from the first call until the last message popped. Counters:
//         call_mean_us, call_p99_us,  the time a game thread spends in one
//         call_max_us                 zvk_Login (the submission): the mean,
//                                     the 99th percentile and the longest;
//                                     flat when a call's cost does not
//                                     depend on what is queued;
//         calls_s                     from the first call until the last
//                                     call returned;
//         out_of_order                messages that popped right after one
//                                     of a later answer (goal 0);
//         latest_active               1 when the latest login's token ended
//                                     up the active one (goal 1).
//       Bursts of 12,000, 48,000 and 192,000 logins from one thread side by
//       side, and 16 threads of 3,000 each.
//   BM_MixedLoad/<game>/threads:16/requests:10000
//       16 game threads each make 10,000 requests of six kinds (login, feed
//       share, purchase, app request, Ember token, app event), each waiting
//       for its message before the next (tests/load/request_load.h). The
//       time is the whole run. Counters: requests_per_s, the call-to-pop
//       latency's p50_us, p99_us and max_us, and faults (missing, repeated,
//       unmatched, wrong type or wrong record: anything but 0 spoils the
//       figures).
// The worker pool runs one pipe exchange at a time, so these figures are
// bounded by the pipe's round trip: compare with login_round_trip's raw pipe
// figure.
//
// A run is timed by the game itself (Google Benchmark's manual time), one
// iteration per benchmark; --runs repeats each.
//
//   request_load_bench [--threads N] [--requests N] [--bursts N,N,...] [--runs N]
//                      [--compare LABEL=PROGRAM]... [--benchmark_...]
// PROGRAM is a load game of another build (its zvk_load_game, of the same
// sources under tests/load/), measured in the same run beside this one's.
#include <benchmark/benchmark.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "os/child_process.h"
#include "os/process_info.h"
#include "os/temporary_directory.h"
#include "tests/load/fast_answers.h"
#include "tests/load/load_game.h"
#include "tests/load/numbered_logins.h"
#include "tools/platform_host/platform_host.h"

namespace {

using Lines = std::map<std::string, std::string>;
using Answerer = std::function<std::optional<std::string>(const std::string&)>;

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

// A load game: a label for the table and the program with the arguments that
// come before the run's own.
struct Game {
  std::string label;
  std::string program;
  std::vector<std::string> arguments;
};

// One run: serve the pipe with `answer`, start the game with `arguments`,
// wait for it; its lines, or empty (and *error says why) when it failed.
Lines RunGame(const Game& game, const std::vector<std::string>& arguments, const Answerer& answer,
              std::string* error) {
  ZVK::Host::PlatformHost host(ZVK::Host::UniquePipeName("load-bench"));
  host.ServeInBackground(answer);
  ZVK::Host::GameLaunch launch{game.program, game.arguments};
  launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
  launch.output.stdoutPath = ZVK::Os::SystemTemporaryDirectory() + "zvk-load-bench-" +
                             std::to_string(ZVK::Os::CurrentProcessId()) + ".txt";
  int status = -1;
  auto process = host.StartGame(launch);
  const bool ended = process->Wait(30 * 60 * 1000, &status);
  process.reset();
  host.Stop();
  Lines lines = ReadLines(launch.output.stdoutPath);
  std::remove(launch.output.stdoutPath.c_str());
  if (!ended || status != 0 || Number(lines, "result") != 0) {
    *error = "the game failed (status " + std::to_string(status) + ")";
    return {};
  }
  return lines;
}

void LoginBurst(benchmark::State& state, const Game& game, int threads, int logins) {
  for (auto _ : state) {
    ZVK::Load::NumberedLogins answers;
    std::string error;
    const Lines lines = RunGame(
        game, {"--burst", std::to_string(logins), "--threads", std::to_string(threads)},
        [&](const std::string& request) { return answers.Answer(request); }, &error);
    const double made = static_cast<double>(threads) * logins;
    if (lines.empty() || Number(lines, "popped") != made) {
      state.SkipWithError(lines.empty() ? error.c_str() : "messages are missing");
      return;
    }
    state.SetIterationTime(Number(lines, "pop_seconds"));
    state.counters["call_mean_us"] = Number(lines, "call_mean_us");
    state.counters["call_p99_us"] = Number(lines, "call_p99_us");
    state.counters["call_max_us"] = Number(lines, "call_max_us");
    state.counters["calls_s"] = Number(lines, "call_seconds");
    state.counters["out_of_order"] = Number(lines, "out_of_order");
    state.counters["latest_active"] = Number(lines, "latest_token_active");
  }
}

void MixedLoad(benchmark::State& state, const Game& game, int threads, int requests) {
  for (auto _ : state) {
    ZVK::Load::FastAnswers answers;
    std::string error;
    const Lines lines = RunGame(
        game, {"--threads", std::to_string(threads), "--requests", std::to_string(requests)},
        [&](const std::string& request) { return answers.Answer(request); }, &error);
    if (lines.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    double faults = answers.Unknown() == 0 ? 0 : 1;
    for (const char* key : {"zero_ids", "repeated_ids", "missing", "repeated", "unmatched",
                            "wrong_type", "wrong_record"}) {
      faults += Number(lines, key);
    }
    if (Number(lines, "app_events_confirmed") != 1) ++faults;
    state.SetIterationTime(Number(lines, "seconds"));
    state.counters["requests_per_s"] = Number(lines, "requests_per_second");
    state.counters["p50_us"] = Number(lines, "p50_us");
    state.counters["p99_us"] = Number(lines, "p99_us");
    state.counters["max_us"] = Number(lines, "max_us");
    state.counters["faults"] = faults;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The game's side, started by the benchmark itself: "/pn <pipe>" first.
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--game") return ZVK::Load::RunLoadGame(args);
  }

  CLI::App app{
      "Request load: bursts of logins and a mixed load through the library, against a "
      "host that answers at once."};
  app.footer("Google Benchmark's own --benchmark_* options are passed on to it.");
  app.allow_extras();
  int threads = 16;
  int requests = 10000;
  std::vector<int> bursts{12000, 48000, 192000};
  int runs = 1;
  std::vector<std::string> compare;
  app.add_option("--threads", threads, "game threads of the mixed load")->check(CLI::Range(1, 256));
  app.add_option("--requests", requests, "requests per game thread of the mixed load")
      ->check(CLI::Range(1, 10000000));
  app.add_option("--bursts", bursts, "logins of each one-thread burst")
      ->delimiter(',')
      ->check(CLI::Range(1, 10000000));
  app.add_option("--runs", runs, "runs of each benchmark, each in a fresh game process")
      ->check(CLI::Range(1, 100));
  app.add_option("--compare", compare, "LABEL=PROGRAM: another build's load game, measured too");
  CLI11_PARSE(app, argc, argv);

  std::vector<Game> games{{"this", ZVK::Os::ExecutablePath(), {"--game"}}};
  for (const std::string& entry : compare) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) {
      std::fprintf(stderr, "request_load_bench: --compare wants LABEL=PROGRAM, not '%s'\n",
                   entry.c_str());
      return 2;
    }
    games.push_back({entry.substr(0, equals), entry.substr(equals + 1), {}});
  }

  // What CLI11 left over goes to Google Benchmark.
  if (!ZVK::Bench::InitializeGoogleBenchmark(argv[0], app.remaining())) return 1;

  const auto configure = [runs](benchmark::internal::Benchmark* benchmark) {
    benchmark->Iterations(1)->Repetitions(runs)->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  // Side by side: each workload for every game before the next workload.
  std::vector<std::pair<int, int>> burstShapes;
  for (int logins : bursts) burstShapes.emplace_back(1, logins);
  burstShapes.emplace_back(16, 3000);
  for (const auto& [burstThreads, logins] : burstShapes) {
    for (const Game& game : games) {
      const std::string name = "BM_LoginBurst/" + game.label +
                               "/threads:" + std::to_string(burstThreads) +
                               "/logins:" + std::to_string(logins);
      configure(benchmark::RegisterBenchmark(name.c_str(), LoginBurst, game, burstThreads, logins));
    }
  }
  for (const Game& game : games) {
    const std::string name = "BM_MixedLoad/" + game.label + "/threads:" + std::to_string(threads) +
                             "/requests:" + std::to_string(requests);
    configure(benchmark::RegisterBenchmark(name.c_str(), MixedLoad, game, threads, requests));
  }
  std::printf("%u hardware threads\n", std::thread::hardware_concurrency());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
