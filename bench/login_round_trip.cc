// Login round trip benchmark.
//
// What it measures, in one run, against a host process that serves the pipe
// and answers every request at once with a 200-byte answer:
//   raw        the same 89-byte request and 200-byte answer over the same
//              kind of pipe without the library: write, then read until the
//              pipe is empty (what the library's exchange does);
//   library    zvk_Login until zvk_PopMessage returns its message, the game
//              polling in a tight loop;
//   ratio      library / raw, for the median and the 99th percentile;
//   pop-empty  the cost of zvk_PopMessage on an empty queue.
//
//   login_round_trip [--iterations N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/context/context.h"
#include "client/transport/named_pipe_connection.h"
#include "client/zvk_platform.h"
#include "os/child_process.h"
#include "os/named_pipe.h"
#include "tools/platform_host/platform_host.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kRequest =
    "<LoginRequest><AppId>1234</AppId><Permissions>public_profile</Permissions></LoginRequest>";

std::string Answer() {
  std::string answer = "<LoginResponse><UserId>42</UserId><AccessToken>";
  const std::string tail =
      "</AccessToken><ExpirationTimestamp>1700000000</ExpirationTimestamp>"
      "<Permissions>public_profile</Permissions></LoginResponse>";
  answer += std::string(200 - answer.size() - tail.size(), 't');
  return answer + tail;
}

// The host process: answers every read with the answer, client after client.
int Serve(const std::string& name) {
  std::uint32_t error = 0;
  auto server = ZVK::Os::PipeServer::Create(name, &error);
  if (!server) return 3;
  const std::string answer = Answer();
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

struct Figures {
  double median;
  double p99;
};

Figures Summarise(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return {samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

std::vector<double> RawRoundTrips(const std::string& name, int iterations) {
  std::uint32_t error = 0;
  std::unique_ptr<ZVK::Os::PipeClient> client;
  for (int attempt = 0; attempt < 500 && !client; ++attempt) {
    client = ZVK::Os::PipeClient::Open(ZVK::Os::PipePathForName(name), &error);
    if (!client) usleep(2000);
  }
  if (!client) return {};
  std::vector<double> samples;
  char buffer[1024];
  for (int i = 0; i < iterations; ++i) {
    const auto start = Clock::now();
    std::uint32_t written = 0;
    client->Write(kRequest.data(), static_cast<std::uint32_t>(kRequest.size()), &written, &error);
    for (;;) {
      std::uint32_t n = 0;
      std::uint32_t waiting = 0;
      if (!client->Read(buffer, sizeof(buffer), &n, &error)) return {};
      if (!client->BytesAvailable(&waiting) || waiting == 0) break;
    }
    samples.push_back(Micros(Clock::now() - start));
  }
  return samples;
}

std::vector<double> LibraryRoundTrips(const std::string& name, int iterations) {
  using ZVK::Platform::Context;
  Context& context = Context::Initialize(1234, name);
  bool connected = false;
  for (int attempt = 0; attempt < 500 && !connected; ++attempt) {
    connected = context.pipeConnection().Connect();
    if (!connected) usleep(2000);
  }
  if (!connected) return {};
  std::vector<double> samples;
  for (int i = 0; i < iterations; ++i) {
    const auto start = Clock::now();
    zvk_Login();
    zvkMessage* message;
    while ((message = zvk_PopMessage()) == nullptr) {
    }
    samples.push_back(Micros(Clock::now() - start));
    zvk_FreeMessage(message);
  }
  return samples;
}

double PopEmptyNanos() {
  constexpr int kCalls = 2000000;
  const auto start = Clock::now();
  for (int i = 0; i < kCalls; ++i) {
    zvkMessage* message = zvk_PopMessage();
    if (message != nullptr) zvk_FreeMessage(message);
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCalls;
}

}  // namespace

int main(int argc, char** argv) {
  int iterations = 20000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--serve") == 0) return Serve(argv[i + 1]);
    if (std::strcmp(argv[i], "--iterations") == 0)
      iterations = std::max(100, std::atoi(argv[i + 1]));
  }
  const std::string name = ZVK::Host::UniquePipeName("bench");
  std::uint32_t error = 0;
  auto host = ZVK::Os::ChildProcess::Start("/proc/self/exe", {"--serve", name}, {}, &error);
  if (!host) {
    std::fprintf(stderr, "cannot start the host process (error %u)\n", error);
    return 1;
  }
  const int warmUp = iterations / 10;
  std::vector<double> raw = RawRoundTrips(name, warmUp + iterations);
  std::vector<double> library = LibraryRoundTrips(name, warmUp + iterations);
  if (raw.empty() || library.empty()) {
    std::fprintf(stderr, "the round trips failed\n");
    return 1;
  }
  raw.erase(raw.begin(), raw.begin() + warmUp);
  library.erase(library.begin(), library.begin() + warmUp);
  const Figures r = Summarise(raw);
  const Figures l = Summarise(library);
  std::printf("login round trip, %d iterations, %zu-byte request, %zu-byte answer\n", iterations,
              kRequest.size(), Answer().size());
  std::printf("  raw pipe      median %8.2f us   p99 %8.2f us\n", r.median, r.p99);
  std::printf("  library       median %8.2f us   p99 %8.2f us\n", l.median, l.p99);
  std::printf("  ratio         median %8.2f      p99 %8.2f      (goal: at most 2)\n",
              l.median / r.median, l.p99 / r.p99);
  std::printf("  zvk_PopMessage on an empty queue: %.1f ns per call\n", PopEmptyNanos());
  host->Kill();
  return 0;
}
