// Games under valgrind's memcheck: the probe game's login round trip through
// the shipped library and a small load of every kind of request from 16 game
// threads, each against a host in this process, and the sample game's whole
// run under the development host. Memcheck
// runs with --error-exitcode=1, so a game that ends with status 0 made no
// memory error and leaked nothing definitely; the game's own output shows
// that the round trips happened.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "os/process_info.h"
#include "tests/load/fast_answers.h"
#include "tests/support/child_output.h"
#include "tools/platform_host/platform_host.h"

namespace ZVK::Testing {
namespace {

// Runs `program` with "/pn <pipe of host>" and `arguments` under memcheck
// (valgrind's path and our suppressions come from CMake); valgrind's report
// is in *report.
ChildOutput RunUnderMemcheck(Host::PlatformHost& host, const std::string& program,
                             const std::vector<std::string>& arguments, std::string* report) {
  std::vector<std::string> command = {"--tool=memcheck",
                                      "--error-exitcode=1",
                                      "--leak-check=full",
                                      "--errors-for-leak-kinds=definite",
                                      "--suppressions=" ZVK_MEMCHECK_SUPPRESSIONS,
                                      program,
                                      "/pn",
                                      host.pipeName()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  Os::ChildProcessOptions options;
  options.stderrPath = TempPath("zvk-memcheck");
  return RunChild(ZVK_VALGRIND, command, options, report, 240000);
}

// The game ended by itself (status 0, not memcheck's 1) and memcheck's
// summary, which shows that it ran, counts no error.
void ExpectClean(const ChildOutput& out, const std::string& report) {
  EXPECT_EQ(out.exitCode, 0) << report;
  EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
}

TEST(MemcheckTest, ProbeLoginRoundTripsAreClean) {
  Host::PlatformHost host(Host::UniquePipeName("memcheck-login"));
  int answered = 0;
  host.ServeInBackground([&](const std::string&) -> std::optional<std::string> {
    return "<LoginResponse><UserId>42</UserId><AccessToken>token-" + std::to_string(++answered) +
           "</AccessToken><ExpirationTimestamp>1700000000</ExpirationTimestamp>"
           "<Permissions>public_profile</Permissions></LoginResponse>";
  });
  std::string report;
  const ChildOutput out =
      RunUnderMemcheck(host, ProbePath(), {"--mode", "login", "--count", "2"}, &report);
  host.Stop();
  ExpectClean(out, report);
  EXPECT_EQ(out.Value("result"), "0") << out.text;
  EXPECT_EQ(out.Values("token"), (std::vector<std::string>{"token-1", "token-2"})) << out.text;
}

TEST(MemcheckTest, LoadOfEveryKindFromSixteenThreadsIsClean) {
  Load::FastAnswers answers;
  Host::PlatformHost host(Host::UniquePipeName("memcheck-load"));
  host.ServeInBackground([&](const std::string& request) { return answers.Answer(request); });
  std::string report;
  const ChildOutput out =
      RunUnderMemcheck(host, Os::ExecutableDirectory() + Os::ProgramFileName("zvk_load_game"),
                       {"--threads", "16", "--requests", "30"}, &report);
  host.Stop();
  ExpectClean(out, report);
  EXPECT_EQ(out.Value("result"), "0") << out.text;
  // 16 threads x 30 requests, five in six of them with a message.
  EXPECT_EQ(out.Value("delivered"), "400") << out.text;
  EXPECT_EQ(out.Value("wrong_record"), "0") << out.text;
  EXPECT_EQ(out.Value("app_events_confirmed"), "1") << out.text;
}

TEST(MemcheckTest, SampleGameUnderTheDevelopmentHostIsClean) {
  // The host starts the wrapper that CMake made beside this test, which runs
  // the sample game under memcheck; the host exits with the game's status.
  Os::ChildProcessOptions options;
  options.stderrPath = TempPath("zvk-memcheck");
  std::string report;
  const ChildOutput out =
      RunChild(Os::ExecutableDirectory() + Os::ProgramFileName("zvk_host"),
               {"--app-request-ids", "11,22", Os::ExecutableDirectory() + "memcheck_sample_game",
                "--timeout", "120"},
               options, &report, 280000);
  ExpectClean(out, report);
  EXPECT_NE(out.text.find("sample game: every request has its answer"), std::string::npos)
      << out.text;
}

}  // namespace
}  // namespace ZVK::Testing
