// The client library in a game process of its own, for what needs a fresh
// context: the first request ids, the login state from the start, the
// default log sink, and a host that closes the pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "os/process_info.h"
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

// What the probe's "requests" mode should print for its eight calls when
// every exchange fails with `failure`: one error message per call that has a
// message type, carrying that call's id; none for the app event (7th call).
std::vector<std::string> FailureMessages(const ChildOutput& out, const std::string& failure) {
  const std::vector<std::string> calls = out.Values("call");
  const char* types[] = {"1", "2", "3", "3", "3", "5", nullptr, "6"};
  std::vector<std::string> expected;
  for (size_t i = 0; i < calls.size() && i < 8; ++i) {
    if (types[i] != nullptr)
      expected.push_back(std::string(types[i]) + "|" + calls[i] + "|1|" + failure);
  }
  return expected;
}

TEST(LibraryProcessTest, FailedExchangesGiveErrorMessagesOnlyWhenTheGameAsks) {
  const std::string missing = Host::UniquePipeName("missing");
  // Off (the default): nothing arrives for requests that cannot reach a host.
  const ChildOutput off = RunProbe({"/pn", missing, "--mode", "requests", "--wait", "500"});
  ASSERT_EQ(off.exitCode, 0) << off.text;
  EXPECT_EQ(off.Value("result"), "-12");
  EXPECT_EQ(off.Values("call").size(), 8u);
  EXPECT_TRUE(off.Values("message").empty()) << off.text;

  // On: one message per request, of its type, with its id and the reason.
  const ChildOutput on = RunProbe({"/pn", missing, "--mode", "requests", "--transport-errors"});
  ASSERT_EQ(on.exitCode, 0) << on.text;
  EXPECT_EQ(on.Value("result"), "-12");
  std::vector<std::string> messages = on.Values("message");
  std::vector<std::string> expected =
      FailureMessages(on, "Failed to establish communication with the server.");
  // Failed exchanges end one after another, but their deliveries may
  // interleave; each request is answered exactly once.
  std::sort(messages.begin(), messages.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(messages, expected) << on.text;
}

TEST(LibraryProcessTest, AHostThatClosesBeforeAnsweringGivesAReadFailureMessageAndTheNextConnects) {
  Host::PlatformHost host;
  std::thread closer([&] {
    // Read the first request to arrive, close without answering, then serve
    // the game again when it comes back.
    if (host.WaitForGame(30000) && host.ReadRequest(30000)) host.DisconnectGame();
    host.ServeInBackground([](const std::string&) -> std::optional<std::string> {
      return std::string("<Answer></Answer>");
    });
  });
  const ChildOutput out = RunProbeUnderHost(
      host, {ProbePath(), {"--mode", "requests", "--transport-errors", "--wait", "10000"}});
  closer.join();
  host.Stop();
  ASSERT_EQ(out.exitCode, 0) << out.text;
  const std::vector<std::string> messages = out.Values("message");
  // Every request that can give a message gives exactly one: the one the
  // host read ends with the read failure, the others are answered on a
  // fresh connection. (A request that comes in the instant before the host
  // listens again finds no pipe and says so; the ones after it connect.)
  EXPECT_EQ(messages.size(), 7u) << out.text;
  std::set<std::string> ids;
  int readFailures = 0;
  int answered = 0;
  int noPipe = 0;
  for (const std::string& line : messages) {
    const size_t first = line.find('|');
    const size_t second = line.find('|', first + 1);
    ids.insert(line.substr(first + 1, second - first - 1));
    const std::string outcome = line.substr(second);
    if (outcome == "|1|Failed to read the answer from the server.") ++readFailures;
    if (outcome == "|1|Failed to establish communication with the server.") ++noPipe;
    if (outcome == "|0|") ++answered;
  }
  EXPECT_EQ(ids.size(), 7u) << out.text;
  EXPECT_EQ(readFailures, 1) << out.text;
  EXPECT_EQ(answered + noPipe, 6) << out.text;
  EXPECT_GE(answered, 1) << out.text;
}

TEST(LibraryProcessTest, EveryMessageCarriesTheIdItsCallReturned) {
  Host::PlatformHost host;
  host.ServeInBackground([](const std::string& request) -> std::optional<std::string> {
    return "<Answer><Echo>" + Host::OuterElementName(request) + "</Echo></Answer>";
  });
  const ChildOutput out = RunProbeUnderHost(host, {ProbePath(), {"--mode", "requests"}});
  host.Stop();
  ASSERT_EQ(out.exitCode, 0) << out.text;
  std::vector<std::string> messages = out.Values("message");
  std::vector<std::string> expected = FailureMessages(out, "");
  for (std::string& line : expected) line.replace(line.size() - 3, 3, "|0|");
  std::sort(messages.begin(), messages.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(messages, expected) << out.text;
}

// Waits up to 30 s for `path` to exist.
bool WaitForFile(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::ifstream(path).good()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(LibraryProcessTest, AfterTheHostWentAwayAReinitialisationGivesMinus12AndTheNextHostIsReached) {
  const std::string name = Host::UniquePipeName("returns");
  const std::string ready1 = TempPath("zvk-ready1"), go1 = TempPath("zvk-go1");
  const std::string ready2 = TempPath("zvk-ready2"), go2 = TempPath("zvk-go2");
  auto first = std::make_unique<Host::PlatformHost>(name);
  first->ServeInBackground(
      [](const std::string&) -> std::optional<std::string> { return LoginAnswer("first-host"); });
  auto run = std::async(std::launch::async, [&] {
    return RunProbe({"/pn", name, "--mode", "host-returns", "--ready1", ready1, "--go1", go1,
                     "--ready2", ready2, "--go2", go2});
  });
  ASSERT_TRUE(WaitForFile(ready1));
  first.reset();  // the host goes away
  std::ofstream(go1) << "go";
  ASSERT_TRUE(WaitForFile(ready2));
  Host::PlatformHost second(name);
  second.ServeInBackground(
      [](const std::string&) -> std::optional<std::string> { return LoginAnswer("second-host"); });
  std::ofstream(go2) << "go";
  const ChildOutput out = run.get();
  second.Stop();
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_EQ(out.Values("result"), (std::vector<std::string>{"0", "-12"}));
  // The stream to the first host counted as connected; the login finds it
  // dead, connects again and reaches the second host.
  EXPECT_EQ(out.Values("token"), (std::vector<std::string>{"first-host", "second-host"}));
  for (const std::string& file : {ready1, go1, ready2, go2}) std::remove(file.c_str());
}

TEST(LibraryProcessTest, ARequestTimeOutEndsAnUnansweredRequestAndNothingWaitsForIt) {
  Host::PlatformHost host;
  std::thread silent([&] {
    // Read the first request and never answer it; once the library lets go
    // of that connection, answer everything on the next one.
    if (!host.WaitForGame(30000) || !host.ReadRequest(30000)) return;
    while (host.ReadRequest(10000)) {
    }
    host.DisconnectGame();
    host.ServeInBackground([](const std::string&) -> std::optional<std::string> {
      return std::string("<Answer></Answer>");
    });
  });
  // Long enough for the host to take the next connection and answer, even
  // on a loaded machine under Wine; only the silent request runs out.
  const ChildOutput out = RunProbeUnderHost(
      host, {ProbePath(), {"--mode", "requests", "--transport-errors", "--timeout", "2000"}});
  silent.join();
  host.Stop();
  ASSERT_EQ(out.exitCode, 0) << out.text;
  const std::vector<std::string> messages = out.Values("message");
  // Every request gives its message: the unanswered one (the first to be
  // exchanged) runs out of time; the others are answered on the next
  // connection, or, when they come in the moment the host takes to listen
  // again, fail to connect or run out of time themselves. None waits for
  // ever. (The pipe-level tests check the recovery step by step.)
  ASSERT_EQ(messages.size(), 7u) << out.text;
  const std::string first = "1|" + out.Values("call")[0] + "|1|The server did not answer in time.";
  EXPECT_NE(std::find(messages.begin(), messages.end(), first), messages.end()) << out.text;
  for (const std::string& line : messages) {
    const bool answered = line.size() >= 3 && line.substr(line.size() - 3) == "|0|";
    const bool failed =
        line.find("|1|The server did not answer in time.") != std::string::npos ||
        line.find("|1|Failed to establish communication with the server.") != std::string::npos;
    EXPECT_TRUE(answered || failed) << line;
  }
}

TEST(LibraryProcessTest, AnAnswerThatBeginsWithinTheTimeOutIsDelivered) {
  Host::PlatformHost host;
  host.ServeInBackground([](const std::string&) -> std::optional<std::string> {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return std::string("<Answer></Answer>");
  });
  const ChildOutput out = RunProbeUnderHost(
      host, {ProbePath(), {"--mode", "requests", "--transport-errors", "--timeout", "5000"}});
  host.Stop();
  ASSERT_EQ(out.exitCode, 0) << out.text;
  const std::vector<std::string> messages = out.Values("message");
  EXPECT_EQ(messages.size(), 7u) << out.text;
  for (const std::string& line : messages) {
    EXPECT_EQ(line.substr(line.size() - 3), "|0|") << line;
  }
}

TEST(LibraryProcessTest, UnloadingTheLibraryWithARequestInFlightIsHarmless) {
  Host::PlatformHost host;
  host.ServeInBackground([](const std::string&) -> std::optional<std::string> {
    // The game unloads the library before this answer goes out.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return LoginAnswer("late");
  });
  const std::string probe = Os::ExecutableDirectory() + Os::ProgramFileName("zvk_unload_probe");
  const ChildOutput out =
      RunProbeUnderHost(host, {probe, {Os::ExecutableDirectory() + ZVK_CLIENT_LIBRARY_FILE}});
  host.Stop();
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_EQ(out.Value("result"), "0") << out.text;
  EXPECT_EQ(out.Value("unloaded"), "1") << out.text;
  EXPECT_EQ(out.Value("alive"), "1") << out.text;
}

TEST(LibraryProcessTest, ThousandsOfAppRequestIdsAreReadFromACommandLineSplitOnce) {
  // 5,000 ids keep the command line within what Windows allows (32,767
  // characters); splitting it again for every id made reading them all take
  // seconds.
  constexpr int kIds = 5000;
  std::string ids;
  for (int i = 1; i <= kIds; ++i) ids += (i > 1 ? "," : "") + std::to_string(i);
  Host::PlatformHost host;
  Host::GameLaunch launch{InternalProbePath(), {"--mode", "recipients"}};
  launch.appRequestIds = ids;
  const ChildOutput out = RunProbeUnderHost(host, launch, 30000);
  ASSERT_EQ(out.exitCode, 0) << "did not finish in time";
  EXPECT_EQ(out.Value("count"), std::to_string(kIds));
  EXPECT_EQ(out.Value("kept"), "1");
  const std::vector<std::string> lines = out.Values("id");
  ASSERT_EQ(lines.size(), static_cast<size_t>(kIds) + 1);
  EXPECT_EQ(lines.front(), "1|1||??");
  EXPECT_EQ(lines[kIds - 1], "4|5000|500|?????");
}

}  // namespace
}  // namespace ZVK::Testing
