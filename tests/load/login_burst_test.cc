// Logins under load through the shipped library and a real pipe, against a
// host that answers at once and numbers its answers: a burst whose messages
// must pop in the order the answers were written, and pairs of logins back
// to back after each of which the later login's token must be the active
// one. Correctness only; bench/request_load_bench.cc times the bursts.
#include <gtest/gtest.h>

#include <string>

#include "os/process_info.h"
#include "tests/load/numbered_logins.h"
#include "tests/support/child_output.h"
#include "tools/platform_host/platform_host.h"

#ifndef ZVK_LOAD_REQUESTS_PER_THREAD
#  define ZVK_LOAD_REQUESTS_PER_THREAD 10000
#endif

namespace ZVK::Load {
namespace {

// A fifth of a thread's share of the mixed load (see CMakeLists.txt): a
// burst of 2,000 logins natively, 200 under Wine.
constexpr int kBurst = ZVK_LOAD_REQUESTS_PER_THREAD / 5;
constexpr int kPairs = ZVK_LOAD_REQUESTS_PER_THREAD / 20;

Testing::ChildOutput RunGame(NumberedLogins& answers, const std::vector<std::string>& arguments) {
  Host::PlatformHost host(Host::UniquePipeName("logins"));
  host.ServeInBackground([&](const std::string& request) { return answers.Answer(request); });
  Testing::ChildOutput out = Testing::RunProbeUnderHost(
      host, {Os::ExecutableDirectory() + Os::ProgramFileName("zvk_load_game"), arguments}, 120000);
  host.Stop();
  return out;
}

TEST(LoginBurstTest, MessagesPopInTheOrderTheirAnswersWereWrittenAndTheLatestTokenIsActive) {
  NumberedLogins answers;
  const Testing::ChildOutput out = RunGame(answers, {"--burst", std::to_string(kBurst)});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  ASSERT_EQ(out.Value("result"), "0") << out.text;
  EXPECT_EQ(out.Value("made"), std::to_string(kBurst)) << out.text;
  EXPECT_EQ(answers.Answered(), static_cast<std::uint64_t>(kBurst));
  EXPECT_EQ(answers.Unknown(), 0u);
  EXPECT_EQ(out.Value("popped"), std::to_string(kBurst)) << out.text;
  EXPECT_EQ(out.Value("out_of_order"), "0") << out.text;
  EXPECT_EQ(out.Value("latest_token_active"), "1") << out.text;
}

TEST(LoginBurstTest, AfterTwoLoginsBackToBackTheLaterOnesTokenIsActive) {
  NumberedLogins answers;
  const Testing::ChildOutput out = RunGame(answers, {"--pairs", std::to_string(kPairs)});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  ASSERT_EQ(out.Value("result"), "0") << out.text;
  EXPECT_EQ(out.Value("pairs"), std::to_string(kPairs)) << out.text;
  EXPECT_EQ(out.Value("missing_pairs"), "0") << out.text;
  EXPECT_EQ(out.Value("earlier_active"), "0") << out.text;
  EXPECT_EQ(out.Value("other_active"), "0") << out.text;
}

}  // namespace
}  // namespace ZVK::Load
