// Login round trip benchmark.
//
// What it measures, in one run, against a host process that serves the pipe
// and answers every request at once with a 200-byte answer:
//   BM_RawPipeRoundTrip    the same 89-byte request and 200-byte answer over
//                          the same kind of pipe without the library: write,
//                          then read until the pipe is empty (what the
//                          library's exchange does);
//   BM_LibraryLogin        zvk_Login until zvk_PopMessage returns its
//                          message, the game polling in a tight loop; its
//                          counters give the ratio library / raw for the
//                          median and the 99th percentile (goal: at most 2);
//   BM_PopEmptyQueue       the cost of zvk_PopMessage on an empty queue.
//
// The round trips are timed by hand, one sample per round trip (Google
// Benchmark's manual timing), after a warm-up of a tenth of the iterations;
// the median and the 99th percentile of the samples are counters, and a
// summary with the ratios follows the table.
//
//   login_round_trip [--iterations N] [--benchmark_...]
#include <benchmark/benchmark.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "client/context/context.h"
#include "client/transport/named_pipe_connection.h"
#include "client/zvk_platform.h"
#include "os/child_process.h"
#include "os/named_pipe.h"
#include "os/process_info.h"
#include "os/sleep.h"
#include "tools/platform_host/platform_host.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kRequest =
    "<LoginRequest><AppId>1234</AppId><Permissions>public_profile</Permissions></LoginRequest>";

// The host process: answers every read with the answer, client after client.
int Serve(const std::string& name) {
  std::uint32_t error = 0;
  auto server = ZVK::Os::PipeServer::Create(name, &error);
  if (!server) return 3;
  const std::string answer = ZVK::Bench::LoginAnswer200();
  std::vector<char> buffer(4096);
  for (;;) {
    if (!server->WaitForClient(-1, &error)) return 4;
    std::uint32_t n = 0;
    while (server->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &n, -1, &error)) {
      if (!server->Write(answer.data(), static_cast<std::uint32_t>(answer.size()), &error)) break;
    }
    server->DisconnectClient();
  }
}

// The median and the 99th percentile of a benchmark's samples, in
// microseconds; zero until it ran.
struct Figures {
  double median = 0;
  double p99 = 0;
};

Figures Summarise(std::vector<double> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  return {samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Retries `connect` for up to a second while the host process starts or
// drops the previous client.
template <typename Connect>
bool Retry(Connect connect) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (connect()) return true;
    ZVK::Os::SleepMilliseconds(2);
  }
  return false;
}

// One round trip of the raw pipe: write, then read until the pipe is empty.
bool RawRoundTrip(ZVK::Os::PipeClient& client) {
  std::uint32_t error = 0;
  std::uint32_t written = 0;
  if (!client.Write(kRequest.data(), static_cast<std::uint32_t>(kRequest.size()), &written,
                    &error)) {
    return false;
  }
  char buffer[1024];
  for (;;) {
    std::uint32_t n = 0;
    std::uint32_t waiting = 0;
    if (!client.Read(buffer, sizeof(buffer), &n, &error)) return false;
    if (!client.BytesAvailable(&waiting) || waiting == 0) return true;
  }
}

// One login through the library until its message is popped.
void LibraryLogin() {
  zvk_Login();
  zvkMessage* message;
  while ((message = zvk_PopMessage()) == nullptr) {
  }
  zvk_FreeMessage(message);
}

// Runs `roundTrip` warm-up times untimed, then once per iteration, timed by
// hand; returns the samples in microseconds.
template <typename RoundTrip>
std::vector<double> TimeRoundTrips(benchmark::State& state, RoundTrip roundTrip) {
  for (std::int64_t i = 0; i < state.max_iterations / 10; ++i) {
    if (!roundTrip()) return {};
  }
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool ok = roundTrip();
    const double seconds = Seconds(Clock::now() - start);
    if (!ok) {
      state.SkipWithError("the round trip failed");
      return {};
    }
    state.SetIterationTime(seconds);
    samples.push_back(seconds * 1e6);
  }
  return samples;
}

void SetFigureCounters(benchmark::State& state, const Figures& figures) {
  state.counters["median_us"] = figures.median;
  state.counters["p99_us"] = figures.p99;
}

// What the benchmarks share: the pipe's name, the library's context (made
// on first use; the process keeps it, as a game does) and the figures.
struct Session {
  std::string pipeName;
  bool libraryConnected = false;
  Figures raw;
  Figures library;

  bool ConnectLibrary() {
    if (libraryConnected) return true;
    auto& context = ZVK::Platform::Context::Initialize(1234, pipeName);
    libraryConnected = Retry([&] { return context.pipeConnection().Connect(); });
    return libraryConnected;
  }
};

void RawPipeRoundTrip(benchmark::State& state, Session& session) {
  std::uint32_t error = 0;
  std::unique_ptr<ZVK::Os::PipeClient> client;
  if (!Retry([&] {
        client = ZVK::Os::PipeClient::Open(ZVK::Os::PipePathForName(session.pipeName), &error);
        return client != nullptr;
      })) {
    state.SkipWithError("cannot open the pipe");
    return;
  }
  session.raw = Summarise(TimeRoundTrips(state, [&] { return RawRoundTrip(*client); }));
  SetFigureCounters(state, session.raw);
  // The client closes here, so the host is free for the library's client.
}

void LibraryLoginRoundTrip(benchmark::State& state, Session& session) {
  if (!session.ConnectLibrary()) {
    state.SkipWithError("the library cannot connect to the pipe");
    return;
  }
  session.library = Summarise(TimeRoundTrips(state, [] {
    LibraryLogin();
    return true;
  }));
  SetFigureCounters(state, session.library);
  if (session.raw.median > 0 && session.raw.p99 > 0) {
    state.counters["ratio_median"] = session.library.median / session.raw.median;
    state.counters["ratio_p99"] = session.library.p99 / session.raw.p99;
  }
}

void PopEmptyQueue(benchmark::State& state, Session& session) {
  if (!session.ConnectLibrary()) {
    state.SkipWithError("the library cannot connect to the pipe");
    return;
  }
  for (auto _ : state) {
    zvkMessage* message = zvk_PopMessage();
    if (message != nullptr) zvk_FreeMessage(message);
    benchmark::DoNotOptimize(message);
  }
}

void PrintSummary(const Session& session, int iterations) {
  const Figures& r = session.raw;
  const Figures& l = session.library;
  if (r.median <= 0 || l.median <= 0) return;
  std::printf("login round trip, %d iterations, %zu-byte request, %zu-byte answer\n", iterations,
              kRequest.size(), ZVK::Bench::LoginAnswer200().size());
  std::printf("  raw pipe      median %8.2f us   p99 %8.2f us\n", r.median, r.p99);
  std::printf("  library       median %8.2f us   p99 %8.2f us\n", l.median, l.p99);
  std::printf("  ratio         median %8.2f      p99 %8.2f      (goal: at most 2)\n",
              l.median / r.median, l.p99 / r.p99);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Login round trip: the raw pipe against the library, median and p99."};
  app.footer("Google Benchmark's own --benchmark_* options are passed on to it.");
  app.allow_extras();
  int iterations = 20000;
  app.add_option("--iterations", iterations, "timed round trips of each kind")
      ->check(CLI::Range(100, 100000000));
  std::string servePipe;
  // The host process, started by the benchmark itself; not for people.
  app.add_option("--serve", servePipe)->group("");
  CLI11_PARSE(app, argc, argv);
  if (!servePipe.empty()) return Serve(servePipe);

  // What CLI11 left over goes to Google Benchmark.
  if (!ZVK::Bench::InitializeGoogleBenchmark(argv[0], app.remaining())) return 1;

  Session session;
  session.pipeName = ZVK::Host::UniquePipeName("bench");
  std::uint32_t error = 0;
  auto host = ZVK::Os::ChildProcess::Start(ZVK::Os::ExecutablePath(), {"--serve", session.pipeName},
                                           {}, &error);
  if (!host) {
    std::fprintf(stderr, "cannot start the host process (error %u)\n", error);
    return 1;
  }
  benchmark::RegisterBenchmark("BM_RawPipeRoundTrip", RawPipeRoundTrip, std::ref(session))
      ->Iterations(iterations)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_LibraryLogin", LibraryLoginRoundTrip, std::ref(session))
      ->Iterations(iterations)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_PopEmptyQueue", PopEmptyQueue, std::ref(session));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary(session, iterations);
  host->Kill();
  return 0;
}
