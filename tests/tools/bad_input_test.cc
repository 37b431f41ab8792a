// Every bad input of the development host: a clear message on standard
// error, exit status 2, and nothing left running or written. A request it
// does not recognise is shown, counted and not answered, and serving goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "os/child_process.h"
#include "os/named_pipe.h"
#include "os/process_info.h"
#include "tests/tools/host_runs.h"
#include "tools/platform_host/platform_host.h"

namespace ZVK::Testing {
namespace {

TEST(DevHostBadInputTest, BadOptionsScenariosAndGamesExitWith2AndSayWhy) {
  const std::string bad = WriteTempFile("zvk-bad", "{\n  \"login\": {\"dealy_ms\": 1}\n}");
  const std::string broken = WriteTempFile("zvk-broken", "{\"login\": {}");
  const std::string good = WriteTempFile("zvk-good", "{\"description\": \"fine\"}");
  const std::string transcript = TempPath("zvk-not-written");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;  // the whole first line of standard error
  };
  const std::vector<Case> cases = {
      {{},
       "zvk_host: no game to start: give GAME (and its arguments), or --wait to start it "
       "yourself (see --help)"},
      {{"--frobnicate", "game"}, "zvk_host: unknown option '--frobnicate' (see --help)"},
      {{"--pipe"}, "zvk_host: --pipe: 1 required NAME missing (see --help)"},
      {{"--pipe", "a/b", ScriptedGamePath()},
       "zvk_host: --pipe 'a/b': a pipe name must not be empty or hold '\\' or '/'"},
      {{"--scenario", bad, ScriptedGamePath()},
       "zvk_host: " + bad +
           ":2:13: unknown field 'dealy_ms' in an answer for 'login' (known: "
           "elements, cancelled, error, delay_ms, close, never_answer)"},
      {{"--check-scenario", bad},
       "zvk_host: " + bad +
           ":2:13: unknown field 'dealy_ms' in an answer for 'login' (known: "
           "elements, cancelled, error, delay_ms, close, never_answer)"},
      {{"--check-scenario", broken},
       "zvk_host: " + broken +
           ":1:13: not valid JSON: expected ',' or '}' in an object, found the end of the "
           "text"},
      {{"--check-scenario", good, ScriptedGamePath()},
       "zvk_host: --check-scenario only checks a file; it takes no game and no other options"},
      {{"--transcript", transcript, Os::ExecutableDirectory() + "no-such-game"},
       "zvk_host: cannot start the game '" + Os::ExecutableDirectory() +
           "no-such-game' (system error 2: the file does not exist)"},
      {{"--transcript", Os::ExecutableDirectory() + "no-such-dir/t.jsonl", ScriptedGamePath()},
       "zvk_host: cannot write the transcript '" + Os::ExecutableDirectory() +
           "no-such-dir/t.jsonl': No such file or directory"},
  };
  for (const Case& c : cases) {
    const HostRun run = RunHost(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    const auto lines = Lines(run.errors);
    EXPECT_EQ(lines.empty() ? "" : lines.front(), c.message);
    EXPECT_EQ(run.output, "") << c.message;  // nothing was served or started
  }
  // The game that could not be started left no transcript behind.
  EXPECT_FALSE(std::fopen(transcript.c_str(), "rb"));

  const HostRun checked = RunHost({"--check-scenario", good});
  EXPECT_EQ(checked.exitCode, 0);
  EXPECT_EQ(Lines(checked.output), std::vector<std::string>{good + ": a valid scenario: fine"});

  // A file that is not there, and a directory: the system's reason follows.
  for (const std::string& unreadable : {good + ".missing", Os::ExecutableDirectory()}) {
    const HostRun run = RunHost({"--scenario", unreadable, ScriptedGamePath()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errors.rfind("zvk_host: " + unreadable + ": cannot read the scenario: ", 0), 0u)
        << run.errors;
    EXPECT_EQ(run.output, "");
  }
  for (const std::string& file : {bad, broken, good}) std::remove(file.c_str());
}

TEST(DevHostBadInputTest, APipeNameInUseIsRefusedBeforeTheGameStarts) {
  Host::PlatformHost other;  // holds the name
  const HostRun run = RunHost({"--pipe", other.pipeName(), ScriptedGamePath(), "login"});
  EXPECT_EQ(run.exitCode, 2);
  const auto lines = Lines(run.errors);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("zvk_host: cannot serve the pipe '" + other.pipeName() +
                                    "': the name is already in use (system error ",
                                0),
            0u)
      << lines.front();
  EXPECT_EQ(run.output, "");  // the game never ran
}

// Waits for the host's "serving pipe 'NAME'" line in the file `path`.
std::string ServedPipe(const std::string& path) {
  const std::string marker = "zvk_host: serving pipe '";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = ReadFile(path);
    const size_t at = text.find(marker);
    const size_t end = at == std::string::npos ? at : text.find('\'', at + marker.size());
    if (end != std::string::npos) return text.substr(at + marker.size(), end - at - marker.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

TEST(DevHostBadInputTest, AnUnrecognisedRequestIsShownCountedNotAnsweredAndServingGoesOn) {
  Os::ChildProcessOptions files;
  files.stdoutPath = TempPath("zvk-unknown-out");
  files.stderrPath = TempPath("zvk-unknown-err");
  std::uint32_t error = 0;
  auto host = Os::ChildProcess::Start(HostPath(), {"--wait"}, files, &error);
  ASSERT_TRUE(host) << error;
  const std::string pipe = ServedPipe(files.stdoutPath);
  ASSERT_FALSE(pipe.empty()) << ReadFile(files.stdoutPath);
  auto client = Os::PipeClient::Open(Os::PipePathForName(pipe), &error);
  ASSERT_TRUE(client) << error;
  std::uint32_t count = 0;
  for (const std::string& request :
       {std::string("<HelloRequest></HelloRequest>"),
        std::string("<PayPremiumRequest><AppId>9</AppId></PayPremiumRequest>")}) {
    ASSERT_TRUE(
        client->Write(request.data(), static_cast<std::uint32_t>(request.size()), &count, &error));
  }
  // Only the second request is answered.
  std::string answer;
  char buffer[1024];
  while (answer.find("</PayPremiumResponse>") == std::string::npos &&
         client->Read(buffer, sizeof buffer, &count, &error)) {
    answer.append(buffer, count);
  }
  EXPECT_EQ(answer.rfind("<PayPremiumResponse><PaymentId>dev-premium-payment-1</PaymentId>", 0), 0u)
      << answer;
  client.reset();  // the "game" leaves; the --wait host ends
  int status = -1;
  ASSERT_TRUE(host->Wait(60000, &status));
  EXPECT_EQ(status, 0);
  const std::string text = ReadFile(files.stdoutPath);
  EXPECT_NE(text.find("#1 not a request this host knows; not answered:"), std::string::npos)
      << text;
  EXPECT_NE(text.find("<HelloRequest></HelloRequest>"), std::string::npos);
  EXPECT_NE(text.find("  requests        2: pay_premium 1"), std::string::npos) << text;
  EXPECT_NE(text.find("  answers         1"), std::string::npos) << text;
  EXPECT_NE(text.find("  unrecognised    1"), std::string::npos) << text;
  std::remove(files.stdoutPath.c_str());
  std::remove(files.stderrPath.c_str());
}

}  // namespace
}  // namespace ZVK::Testing
