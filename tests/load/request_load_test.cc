// The load as a test: 16 game threads in a game process of their own make
// their requests against a host that answers at once. Every answered request
// delivers exactly one message of its type, carrying its own request's
// marker; no identifier comes twice and none is lost. Correctness only: the
// figures are printed, the benchmark (bench/request_load_bench.cc) is where
// they count.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "os/process_info.h"
#include "tests/load/fast_answers.h"
#include "tests/support/child_output.h"
#include "tools/platform_host/platform_host.h"

#ifndef ZVK_LOAD_REQUESTS_PER_THREAD
#  define ZVK_LOAD_REQUESTS_PER_THREAD 10000
#endif

namespace ZVK::Load {
namespace {

constexpr int kThreads = 16;
constexpr int kRequestsPerThread = ZVK_LOAD_REQUESTS_PER_THREAD;

TEST(RequestLoadTest, EveryAnsweredRequestDeliversExactlyOneMessageOfItsType) {
  FastAnswers answers;
  Host::PlatformHost host(Host::UniquePipeName("load"));
  host.ServeInBackground([&](const std::string& request) { return answers.Answer(request); });
  const Testing::ChildOutput out = Testing::RunProbeUnderHost(
      host,
      {Os::ExecutableDirectory() + Os::ProgramFileName("zvk_load_game"),
       {"--threads", std::to_string(kThreads), "--requests", std::to_string(kRequestsPerThread)}},
      280000);
  host.Stop();
  ASSERT_EQ(out.exitCode, 0) << out.text;
  ASSERT_EQ(out.Value("result"), "0") << out.text;

  const auto planned = PlannedRequests(kThreads, kRequestsPerThread);
  std::uint64_t withMessage = 0;
  for (int k = 0; k < kRequestKindCount; ++k) {
    const auto kind = static_cast<RequestKind>(k);
    const char* name = RequestKindName(kind);
    EXPECT_EQ(out.Value(std::string("made_") + name), std::to_string(planned[k])) << name;
    EXPECT_EQ(answers.Answered(kind), planned[k]) << "the host read each " << name << " once";
    if (MessageTypeOf(kind) != 0) withMessage += planned[k];
  }
  EXPECT_EQ(answers.Unknown(), 0u);
  EXPECT_EQ(out.Value("delivered"), std::to_string(withMessage)) << out.text;
  for (const char* fault : {"zero_ids", "repeated_ids", "missing", "repeated", "unmatched",
                            "wrong_type", "wrong_record"}) {
    EXPECT_EQ(out.Value(fault), "0") << fault << "\n" << out.text;
  }
  // App events pop as NULL; the host's own count says they all arrived.
  EXPECT_EQ(out.Value("app_events_confirmed"), "1") << out.text;
  EXPECT_GE(answers.Questions(), 1u);
  std::printf("%d threads x %d requests: %s requests/s, call to pop p50 %s us, p99 %s us\n",
              kThreads, kRequestsPerThread, out.Value("requests_per_second").c_str(),
              out.Value("p50_us").c_str(), out.Value("p99_us").c_str());
}

}  // namespace
}  // namespace ZVK::Load
