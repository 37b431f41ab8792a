// The client library in a game process of its own, for what needs a fresh
// context: the first request ids, the login state from the start, the
// default log sink, and a host that closes the pipe.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "tests/support/child_output.h"
#include "tools/platform_host/platform_host.h"

namespace ZVK::Testing {
namespace {

const std::string kLoginDocument =
    "<LoginRequest><AppId>1234</AppId><Permissions>public_profile</Permissions></LoginRequest>";

std::string LoginAnswer(const std::string& token) {
  return "<LoginResponse><UserId>42</UserId><AccessToken>" + token +
         "</AccessToken><ExpirationTimestamp>1700000000</ExpirationTimestamp>"
         "<Permissions>public_profile</Permissions></LoginResponse>";
}

TEST(LibraryProcessTest, LoginsRoundTripWithTheirIdsAndTheLoginState) {
  for (const std::string& probe : {ProbePath(), InternalProbePath()}) {
    Host::PlatformHost host;
    std::atomic<int> answered{0};
    std::vector<std::string> requests;
    host.ServeInBackground([&](const std::string& request) -> std::optional<std::string> {
      requests.push_back(request);
      return LoginAnswer("token-" + std::to_string(++answered));
    });
    const ChildOutput out = RunProbeUnderHost(host, {probe, {"--mode", "login", "--count", "2"}});
    host.Stop();
    ASSERT_EQ(out.exitCode, 0) << out.text;
    EXPECT_EQ(out.Value("result"), "0");
    // The first request gets 1; its delivery request takes 2, so the next
    // login gets 3.
    EXPECT_EQ(out.Values("id"), (std::vector<std::string>{"1", "3"})) << probe;
    EXPECT_EQ(out.Values("type"), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(out.Values("token"), (std::vector<std::string>{"token-1", "token-2"}));
    EXPECT_EQ(out.Values("logged_in"), (std::vector<std::string>{"0", "1", "1"}));
    EXPECT_EQ(requests, (std::vector<std::string>{kLoginDocument, kLoginDocument}));
    if (probe == InternalProbePath()) {
      // The message records the id that zvk_Login returned.
      EXPECT_EQ(out.Values("message_request_id"), (std::vector<std::string>{"1", "3"}));
    }
  }
}

TEST(LibraryProcessTest, DefaultSinkWritesToStandardErrorOnlyBeforeInitialisation) {
  Host::PlatformHost host;
  std::string errors;
  Host::GameLaunch launch{ProbePath(), {"--mode", "log-null-handles"}};
  launch.output.stdoutPath = TempPath("zvk-out");
  launch.output.stderrPath = TempPath("zvk-err");
  auto game = host.StartGame(launch);
  int status = -1;
  ASSERT_TRUE(game->Wait(30000, &status));
  EXPECT_EQ(status, 0);
  EXPECT_NE(ReadFile(launch.output.stdoutPath).find("result=0"), std::string::npos);
  std::string err = ReadFile(launch.output.stderrPath);
  for (size_t at; (at = err.find('\r')) != std::string::npos;) err.erase(at, 1);
  EXPECT_EQ(err,
            "before\n"
            "[ZVK_Message] zvk_Message_GetType: got a null handle, returning a zero value\n"
            "initialising\n"
            "after\n");
  std::remove(launch.output.stdoutPath.c_str());
  std::remove(launch.output.stderrPath.c_str());
}

TEST(LibraryProcessTest, HostClosingThePipeEndsRequestsWithoutMessagesAndWorkersLiveOn) {
  Host::PlatformHost host;
  std::thread closer([&] {
    // Read the first login, then close without answering.
    if (host.WaitForGame(30000) && host.ReadRequest(30000)) host.DisconnectGame();
  });
  const ChildOutput out =
      RunProbeUnderHost(host, {InternalProbePath(), {"--mode", "host-closes"}}, 60000);
  closer.join();
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_EQ(out.Value("result"), "0");
  EXPECT_EQ(out.Values("message"), (std::vector<std::string>{"none", "none"}));
  EXPECT_EQ(out.Value("worker_runs"), "16");
}

}  // namespace
}  // namespace ZVK::Testing
