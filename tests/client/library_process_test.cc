// The client library in a game process of its own, for what needs a fresh
// context: the first request ids, the login state from the start, the
// default log sink, and a host that closes the pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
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

TEST(LibraryProcessTest, ActivateAppBeforeALoginCarriesAnEmptyToken) {
  Host::PlatformHost host;
  std::mutex mutex;
  std::vector<std::string> requests;
  host.ServeInBackground([&](const std::string& request) -> std::optional<std::string> {
    std::lock_guard<std::mutex> lock(mutex);
    requests.push_back(request);
    return std::string("<Ok></Ok>");
  });
  const ChildOutput out = RunProbeUnderHost(host, {ProbePath(), {"--mode", "activate"}});
  host.Stop();
  ASSERT_EQ(out.Value("login_answered"), "1") << out.text;
  EXPECT_EQ(out.Value("activate_id"), "1");
  const std::string activate =
      "<AppEventRequest><AppId>1234</AppId><AccessToken></AccessToken>"
      "<EventName>zv_mobile_activate_app</EventName><Parameters></Parameters></AppEventRequest>";
  EXPECT_NE(std::find(requests.begin(), requests.end(), activate), requests.end())
      << "received: " << (requests.empty() ? "nothing" : requests[0]);
}

TEST(LibraryProcessTest, AppRequestIdsComeFromTheCommandLine) {
  struct Case {
    const char* what;
    std::optional<std::string> ids;  // nullopt: no option at all
    // Per index, then for the one past the end: the length, and what a
    // buffer of length + 1, of exactly the length and of one less received
    // ('?' marks bytes left untouched; a smaller buffer receives nothing).
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"no option", std::nullopt, {"0|?|?|?"}},
      {"three ids", std::string("11,22,33"), {"2|11|1|???", "2|22|2|???", "2|33|3|???", "0|?|?|?"}},
      {"two commas in a row",
       std::string("11,,33"),
       {"2|11|1|???", "0||?|?", "2|33|3|???", "0|?|?|?"}},
      {"trailing comma", std::string("11,22,"), {"2|11|1|???", "2|22|2|???", "0|?|?|?"}},
      {"leading comma", std::string(",5"), {"0||?|?", "1|5||??", "0|?|?|?"}},
  };
  for (const Case& c : cases) {
    Host::PlatformHost host;
    Host::GameLaunch launch{ProbePath(), {"--mode", "recipients"}};
    launch.appRequestIds = c.ids;
    const ChildOutput out = RunProbeUnderHost(host, launch);
    EXPECT_EQ(out.Value("count"), std::to_string(c.lines.size() - 1)) << c.what;
    EXPECT_EQ(out.Values("id"), c.lines) << c.what;
  }
  // The option as the last argument has no value.
  const ChildOutput last = RunProbe({"--mode", "recipients", "/app_request_ids"});
  EXPECT_EQ(last.Value("count"), "0");
}

}  // namespace
}  // namespace ZVK::Testing
