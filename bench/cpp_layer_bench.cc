// The C++ layer's cost against the C exports, in one run.
//
// What it measures, against a host process that serves the pipe and answers
// every request at once (a 200-byte login answer, a feed share answer with
// its post id), with the library linked in:
//   BM_LoginRoundTrip   per iteration one login of each kind:
//                       C      zvk_Login until zvk_PopMessage returns its
//                              message, its token text read the two-call
//                              way, the message freed, polling in a tight
//                              loop;
//                       Layer  Platform::Login with a callable until
//                              RunCallbacks has called it, polling the
//                              same way;
//   BM_PopFeedShares    per iteration one batch of each kind: 10,000
//                       answered feed shares waiting in the queue, then
//                       C           popped one by one: type, request id,
//                                   record, post id, error and cancel state
//                                   read, the request found in the game's
//                                   own table of calls (an unordered_map
//                                   from id), the message freed;
//                       CUnmatched  the same without the table (a game
//                                   cannot do without some such table, but
//                                   it is the floor);
//                       Layer       one RunCallbacks, each answer reaching
//                                   its request's callable as a
//                                   FeedShareResult.
// The kinds of a comparison take turns within each iteration, the first
// kind changing from one iteration to the next, so that both see the same
// machine. Only the popping is timed for the feed shares: making the
// requests and waiting for their answers to be queued is not (the making is
// reported as counters, C_make_us and Layer_make_us, per request). Each sample
// is timed by hand; the median of each kind's samples is a counter (per
// round trip, per answer), and a summary with the ratios Layer / C follows
// the table (goal: at most 1.10).
//
//   cpp_layer_bench [--iterations N] [--batches N] [--benchmark_...]
#include <benchmark/benchmark.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_support.h"
#include "client/context/context.h"
#include "client/requests/message_queue.h"
#include "client/transport/named_pipe_connection.h"
#include "client/zvk_platform.h"
#include "os/child_process.h"
#include "os/process_info.h"
#include "os/sleep.h"
#include "tools/platform_host/platform_host.h"
#include "zvk/platform.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kQueued = 10000;

// The host process: answers each request at once, client after client.
int Serve(const std::string& name) {
  ZVK::Host::PlatformHost host(name);
  const std::string login = ZVK::Bench::LoginAnswer200();
  const std::string share = "<FeedShareResponse><PostId>5001</PostId></FeedShareResponse>";
  for (;;) {
    if (!host.WaitForGame(-1)) continue;
    while (auto request = host.ReadRequest(-1)) {
      host.Answer(request->rfind("<LoginRequest>", 0) == 0 ? login : share);
    }
    host.DisconnectGame();
  }
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

bool WaitForQueued(std::size_t count) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (ZVK::Platform::Context::Get().messageQueue().Size() < count) {
    if (Clock::now() > deadline) return false;
    ZVK::Os::SleepMilliseconds(1);
  }
  return true;
}

// One kind of a comparison: its sample returns the seconds it timed, or a
// negative number on failure.
struct Kind {
  const char* name;
  std::function<double()> sample;
  std::vector<double> samples;  // microseconds per unit
};

// The medians, in microseconds per unit, by "comparison/kind".
std::unordered_map<std::string, double> g_medians;

void Compare(benchmark::State& state, const std::string& comparison, double unitsPerSample,
             std::vector<Kind>& kinds) {
  const auto run = [&](std::int64_t turn, bool keep) {
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      Kind& kind = kinds[(k + static_cast<std::size_t>(turn)) % kinds.size()];
      const double seconds = kind.sample();
      if (seconds < 0) return false;
      if (keep) kind.samples.push_back(seconds * 1e6 / unitsPerSample);
    }
    return true;
  };
  for (std::int64_t i = 0; i < state.max_iterations / 10; ++i) {
    if (!run(i, false)) return state.SkipWithError("the warm-up failed");
  }
  std::int64_t turn = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!run(turn++, true)) return state.SkipWithError("a sample failed");
    state.SetIterationTime(Seconds(Clock::now() - start));
  }
  for (Kind& kind : kinds) {
    const double median = Median(kind.samples);
    g_medians[comparison + "/" + kind.name] = median;
    state.counters[std::string(kind.name) + "_us"] = median;
  }
}

double LoginC() {
  const auto start = Clock::now();
  zvk_Login();
  zvkMessage* message;
  while ((message = zvk_PopMessage()) == nullptr) {
  }
  const zvkAccessToken* token = zvk_Message_AccessToken(message);
  std::string text(zvk_AccessToken_GetTokenString(token, nullptr, 0), '\0');
  zvk_AccessToken_GetTokenString(token, &text[0], text.size() + 1);
  zvk_FreeMessage(message);
  benchmark::DoNotOptimize(text);
  return Seconds(Clock::now() - start);
}

double LoginLayer(zvk::Platform& platform) {
  const auto start = Clock::now();
  bool answered = false;
  platform.Login([&](const zvk::LoginResult& login) {
    benchmark::DoNotOptimize(login.token);
    answered = true;
  });
  while (!answered) platform.RunCallbacks();
  return Seconds(Clock::now() - start);
}

void LoginRoundTrip(benchmark::State& state, zvk::Platform& platform) {
  std::vector<Kind> kinds = {{"C", LoginC, {}},
                             {"Layer", [&] { return LoginLayer(platform); }, {}}};
  Compare(state, "login", 1, kinds);
}

// The C game's side of the feed share answers: which call each answers.
struct CallTable {
  std::unordered_map<zvkRequestId, int> calls;  // id -> index of the call
  std::vector<bool> answered;
};

double PopFeedSharesC(CallTable& table, bool matched, double& makeSeconds, int& batches) {
  table.calls.clear();
  table.answered.assign(kQueued, false);
  const auto made = Clock::now();
  for (int i = 0; i < kQueued; ++i) {
    table.calls.emplace(
        zvk_FeedShare(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), i);
  }
  makeSeconds += Seconds(Clock::now() - made);
  ++batches;
  if (!WaitForQueued(kQueued)) return -1;
  const auto start = Clock::now();
  std::uint64_t posts = 0;
  for (int popped = 0; popped < kQueued; ++popped) {
    zvkMessage* message = zvk_PopMessage();
    if (message == nullptr) return -1;
    const zvkRequestId id = zvk_Message_GetRequestID(message);
    if (zvk_Message_GetType(message) == 2) {
      const zvkFeedShare* share = zvk_Message_FeedShare(message);
      posts += zvk_FeedShare_GetPostID(share);
      bool failed = zvk_Error_IsResponseError(share);
      failed |= zvk_Error_IsResponseCancelled(share);
      benchmark::DoNotOptimize(failed);
      if (matched) {
        const auto call = table.calls.find(id);
        if (call != table.calls.end()) {
          table.answered[static_cast<std::size_t>(call->second)] = true;
          table.calls.erase(call);
        }
      }
    }
    zvk_FreeMessage(message);
  }
  const double seconds = Seconds(Clock::now() - start);
  benchmark::DoNotOptimize(posts);
  return seconds;
}

double PopFeedSharesLayer(zvk::Platform& platform, double& makeSeconds, int& batches) {
  int answered = 0;
  std::uint64_t posts = 0;
  const auto made = Clock::now();
  for (int i = 0; i < kQueued; ++i) {
    platform.FeedShare({}, [&](const zvk::FeedShareResult& share) {
      posts += share.postId;
      ++answered;
    });
  }
  makeSeconds += Seconds(Clock::now() - made);
  ++batches;
  if (!WaitForQueued(kQueued)) return -1;
  const auto start = Clock::now();
  platform.RunCallbacks();
  const double seconds = Seconds(Clock::now() - start);
  benchmark::DoNotOptimize(posts);
  return answered == kQueued ? seconds : -1;
}

void PopFeedShares(benchmark::State& state, zvk::Platform& platform) {
  CallTable table;
  double makeSeconds[2] = {0, 0};  // C (with the table), Layer
  int batches[2] = {0, 0};
  double unmatchedSeconds = 0;
  int unmatchedBatches = 0;
  std::vector<Kind> kinds = {
      {"C", [&] { return PopFeedSharesC(table, true, makeSeconds[0], batches[0]); }, {}},
      {"CUnmatched",
       [&] { return PopFeedSharesC(table, false, unmatchedSeconds, unmatchedBatches); },
       {}},
      {"Layer", [&] { return PopFeedSharesLayer(platform, makeSeconds[1], batches[1]); }, {}}};
  Compare(state, "pop", kQueued, kinds);
  if (batches[0] > 0) state.counters["C_make_us"] = makeSeconds[0] * 1e6 / batches[0] / kQueued;
  if (batches[1] > 0) {
    state.counters["Layer_make_us"] = makeSeconds[1] * 1e6 / batches[1] / kQueued;
  }
}

void PrintRatio(const char* what, const std::string& layer, const std::string& c) {
  if (g_medians[layer] <= 0 || g_medians[c] <= 0) return;
  std::printf("  %-34s layer %8.3f us   C %8.3f us   ratio %5.3f\n", what, g_medians[layer],
              g_medians[c], g_medians[layer] / g_medians[c]);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"The C++ layer against the C exports: login round trip, popping queued answers."};
  app.footer("Google Benchmark's own --benchmark_* options are passed on to it.");
  app.allow_extras();
  int iterations = 20000;
  int batches = 20;
  app.add_option("--iterations", iterations, "timed login round trips of each kind")
      ->check(CLI::Range(10, 100000000));
  app.add_option("--batches", batches, "timed batches of 10,000 answers of each kind")
      ->check(CLI::Range(1, 100000));
  std::string servePipe;
  app.add_option("--serve", servePipe)->group("");  // the host process; not for people
  CLI11_PARSE(app, argc, argv);
  if (!servePipe.empty()) return Serve(servePipe);

  // What CLI11 left over goes to Google Benchmark.
  if (!ZVK::Bench::InitializeGoogleBenchmark(argv[0], app.remaining())) return 1;

  const std::string pipeName = ZVK::Host::UniquePipeName("cpp-bench");
  std::uint32_t error = 0;
  auto host =
      ZVK::Os::ChildProcess::Start(ZVK::Os::ExecutablePath(), {"--serve", pipeName}, {}, &error);
  if (!host) {
    std::fprintf(stderr, "cannot start the host process (error %u)\n", error);
    return 1;
  }
  auto& context = ZVK::Platform::Context::Initialize(1234, pipeName);
  bool connected = false;
  for (int attempt = 0; attempt < 500 && !connected; ++attempt) {
    connected = context.pipeConnection().Connect();
    if (!connected) ZVK::Os::SleepMilliseconds(2);
  }
  if (!connected) {
    std::fprintf(stderr, "the library cannot connect to the host\n");
    host->Kill();
    return 1;
  }
  zvk::Platform platform;

  const auto manual = [](benchmark::internal::Benchmark* b, int n) {
    b->Iterations(n)->UseManualTime()->Unit(benchmark::kMicrosecond);
  };
  manual(benchmark::RegisterBenchmark("BM_LoginRoundTrip", LoginRoundTrip, std::ref(platform)),
         iterations);
  manual(benchmark::RegisterBenchmark("BM_PopFeedShares", PopFeedShares, std::ref(platform)),
         batches);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("C++ layer against the C exports (medians; goal: ratio at most 1.10)\n");
  PrintRatio("login round trip", "login/Layer", "login/C");
  PrintRatio("pop a feed share answer", "pop/Layer", "pop/C");
  PrintRatio("the same, against no call table", "pop/Layer", "pop/CUnmatched");
  host->Kill();
  return 0;
}
