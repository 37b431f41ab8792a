// The C++ layer's cost against the C exports, in one run.
//
// What it measures, against a host process that serves the pipe and answers
// every request at once (a 200-byte login answer, a feed share answer with
// its post id), with the library linked in:
//   BM_LoginRoundTrip/C       zvk_Login until zvk_PopMessage returns its
//                             message, its token text read the two-call
//                             way and the message freed, polling in a
//                             tight loop;
//   BM_LoginRoundTrip/Layer   Platform::Login with a callable until
//                             RunCallbacks has called it, polling the same
//                             way;
//   BM_PopFeedShares/C        10,000 answered feed shares waiting in the
//                             queue, popped one by one: type, request id,
//                             record, post id, error and cancel state read,
//                             the request found in the game's own table of
//                             calls (an unordered_map from id), the message
//                             freed;
//   BM_PopFeedShares/CUnmatched  the same without the table (no game can
//                             do without some such table, but it is the
//                             floor);
//   BM_PopFeedShares/Layer    the same 10,000 answers through one
//                             RunCallbacks, each reaching its request's
//                             callable as a FeedShareResult.
// Only the popping is timed for the feed shares: making the requests and
// waiting for their answers to be queued is not (the making is reported
// as a counter, make_us). Every round trip and every batch is timed by
// hand (manual time); the median of the samples is a counter, and a
// summary with the ratios Layer / C follows the table (goal: at most 1.10).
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

std::string LoginAnswer() {
  std::string answer = "<LoginResponse><UserId>42</UserId><AccessToken>";
  const std::string tail =
      "</AccessToken><ExpirationTimestamp>1700000000</ExpirationTimestamp>"
      "<Permissions>public_profile</Permissions></LoginResponse>";
  answer += std::string(200 - answer.size() - tail.size(), 't');
  return answer + tail;
}

// The host process: answers each request at once, client after client.
int Serve(const std::string& name) {
  ZVK::Host::PlatformHost host(name);
  const std::string login = LoginAnswer();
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

// The medians, in microseconds, by benchmark name.
std::unordered_map<std::string, double> g_medians;

bool WaitForQueued(std::size_t count) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (ZVK::Platform::Context::Get().messageQueue().Size() < count) {
    if (Clock::now() > deadline) return false;
    ZVK::Os::SleepMilliseconds(1);
  }
  return true;
}

// Runs `sample` (which returns the seconds it timed, or a negative number
// on failure) once per iteration after a tenth of them untimed.
void TimeSamples(benchmark::State& state, const std::string& name, double perSample,
                 const std::function<double()>& sample) {
  for (std::int64_t i = 0; i < state.max_iterations / 10; ++i) {
    if (sample() < 0) return state.SkipWithError("the warm-up failed");
  }
  std::vector<double> samples;
  for (auto _ : state) {
    const double seconds = sample();
    if (seconds < 0) return state.SkipWithError("a sample failed");
    state.SetIterationTime(seconds);
    samples.push_back(seconds * 1e6 / perSample);
  }
  g_medians[name] = Median(samples);
  state.counters["median_us"] = g_medians[name];
}

void LoginC(benchmark::State& state) {
  TimeSamples(state, "login/C", 1, [] {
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
  });
}

void LoginLayer(benchmark::State& state, zvk::Platform& platform) {
  TimeSamples(state, "login/Layer", 1, [&] {
    const auto start = Clock::now();
    bool answered = false;
    platform.Login([&](const zvk::LoginResult& login) {
      benchmark::DoNotOptimize(login.token);
      answered = true;
    });
    while (!answered) platform.RunCallbacks();
    return Seconds(Clock::now() - start);
  });
}

// The C game's side of one feed share answer.
struct CallTable {
  std::unordered_map<zvkRequestId, int> calls;  // id -> index of the call
  std::vector<bool> answered;
};

void PopFeedSharesC(benchmark::State& state, bool matched) {
  CallTable table;
  TimeSamples(state, matched ? "pop/C" : "pop/CUnmatched", kQueued, [&]() -> double {
    table.calls.clear();
    table.answered.assign(kQueued, false);
    for (int i = 0; i < kQueued; ++i) {
      table.calls.emplace(
          zvk_FeedShare(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), i);
    }
    if (!WaitForQueued(kQueued)) return -1;
    const auto start = Clock::now();
    std::uint64_t posts = 0;
    for (int popped = 0; popped < kQueued;) {
      zvkMessage* message = zvk_PopMessage();
      if (message == nullptr) return -1;
      ++popped;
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
  });
}

void PopFeedSharesLayer(benchmark::State& state, zvk::Platform& platform) {
  double makeSeconds = 0;
  std::int64_t batches = 0;
  TimeSamples(state, "pop/Layer", kQueued, [&]() -> double {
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
  });
  if (batches > 0) state.counters["make_us"] = makeSeconds * 1e6 / batches / kQueued;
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

  std::vector<std::string> rest = app.remaining();
  std::vector<char*> benchmarkArgs{argv[0]};
  for (std::string& argument : rest) benchmarkArgs.push_back(argument.data());
  int benchmarkArgc = static_cast<int>(benchmarkArgs.size());
  benchmark::Initialize(&benchmarkArgc, benchmarkArgs.data());
  if (benchmark::ReportUnrecognizedArguments(benchmarkArgc, benchmarkArgs.data())) return 1;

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
  manual(benchmark::RegisterBenchmark("BM_LoginRoundTrip/C", LoginC), iterations);
  manual(benchmark::RegisterBenchmark("BM_LoginRoundTrip/Layer", LoginLayer, std::ref(platform)),
         iterations);
  manual(benchmark::RegisterBenchmark("BM_PopFeedShares/C", PopFeedSharesC, true), batches);
  manual(benchmark::RegisterBenchmark("BM_PopFeedShares/CUnmatched", PopFeedSharesC, false),
         batches);
  manual(benchmark::RegisterBenchmark("BM_PopFeedShares/Layer", PopFeedSharesLayer,
                                      std::ref(platform)),
         batches);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("C++ layer against the C exports (medians; goal: ratio at most 1.10)\n");
  PrintRatio("login round trip", "login/Layer", "login/C");
  PrintRatio("pop a feed share answer", "pop/Layer", "pop/C");
  PrintRatio("pop one, against no call table", "pop/Layer", "pop/CUnmatched");
  host->Kill();
  return 0;
}
