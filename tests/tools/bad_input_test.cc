// Every bad input of the development host: a clear message on standard
// error, exit status 2, and nothing left running or written. What a hostile
// or mistaken game writes: a document the host does not know gets an error
// answer, one too long or too deep is refused, the game's bytes are printed
// escaped, and serving goes on.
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
  const std::string twice =
      WriteTempFile("zvk-twice", "{\"login\": {},\n \"login\": {\"cancelled\": true}}");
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
      {{"--scenario", twice, ScriptedGamePath()},
       "zvk_host: " + twice +
           ":2:2: the key 'login' is given twice in one object (first at line 1, column 2)"},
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
  for (const std::string& file : {bad, broken, good, twice}) std::remove(file.c_str());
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

// A --wait host with a "game" of our own on its pipe, which writes what a
// hostile or mistaken game writes.
class HostileGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.stdoutPath = TempPath("zvk-hostile-out");
    files_.stderrPath = TempPath("zvk-hostile-err");
    std::uint32_t error = 0;
    host_ = Os::ChildProcess::Start(HostPath(), {"--wait"}, files_, &error);
    ASSERT_TRUE(host_) << error;
    const std::string pipe = ServedPipe(files_.stdoutPath);
    ASSERT_FALSE(pipe.empty()) << ReadFile(files_.stdoutPath);
    client_ = Os::PipeClient::Open(Os::PipePathForName(pipe), &error);
    ASSERT_TRUE(client_) << error;
  }
  void TearDown() override {
    std::remove(files_.stdoutPath.c_str());
    std::remove(files_.stderrPath.c_str());
  }

  void Send(const std::string& bytes) {
    std::uint32_t written = 0, error = 0;
    ASSERT_TRUE(
        client_->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written, &error))
        << error;
  }
  // The answer that ends with `last`, or what came within a few seconds.
  std::string AnswerEndingWith(const std::string& last) {
    std::string answer;
    char buffer[4096];
    std::uint32_t count = 0, error = 0;
    while (answer.find(last) == std::string::npos && client_->WaitForData(20000, &error) &&
           client_->Read(buffer, sizeof buffer, &count, &error)) {
      answer.append(buffer, count);
    }
    return answer;
  }
  // Closes the "game"'s end; the --wait host then ends. Its output.
  std::string Finish() {
    client_.reset();
    int status = -1;
    EXPECT_TRUE(host_->Wait(60000, &status));
    EXPECT_EQ(status, 0);
    return UnixLineEnds(ReadFile(files_.stdoutPath));
  }

  Os::ChildProcessOptions files_;
  std::unique_ptr<Os::ChildProcess> host_;
  std::unique_ptr<Os::PipeClient> client_;
};

const std::string kPremium = "<PayPremiumRequest><AppId>9</AppId></PayPremiumRequest>";
const std::string kPremiumAnswerStart =
    "<PayPremiumResponse><PaymentId>dev-premium-payment-1</PaymentId>";

TEST_F(HostileGameTest, DocumentsTheHostDoesNotKnowGetAnErrorAnswerAndServingGoesOn) {
  struct Case {
    std::string request;
    std::string answer;
  };
  const Case cases[] = {
      {"<HelloRequest><A>1</A></HelloRequest>",
       "<HelloResponse><Error>The platform host does not handle HelloRequest.</Error>"
       "</HelloResponse>"},
      {"<Hello></Hello>", "<Error>The platform host does not handle this document.</Error>"},
      {"hello", "<Error>The platform host does not handle this document.</Error>"},
  };
  for (const Case& c : cases) {
    Send(c.request);
    EXPECT_EQ(AnswerEndingWith("</Error>" + c.answer.substr(c.answer.rfind("</Error>") + 8)),
              c.answer);
  }
  Send(kPremium);
  EXPECT_EQ(AnswerEndingWith("</PayPremiumResponse>").rfind(kPremiumAnswerStart, 0), 0u);
  const std::string text = Finish();
  EXPECT_NE(text.find("#1 not a request this host knows; answered with an error:"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<HelloRequest><A>1</A></HelloRequest>"), std::string::npos);
  EXPECT_NE(text.find("  requests        4: pay_premium 1"), std::string::npos) << text;
  EXPECT_NE(text.find("  answers         1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  unrecognised    3\n"), std::string::npos) << text;
}

TEST_F(HostileGameTest, LongAndDeepRequestsAreRefusedUnansweredAndServingGoesOn) {
  // Longer than the bound, closed; then nested far deeper than any document
  // of the library; then one that is never closed, to the end.
  const std::string filler(3 << 20, 'x');
  Send("<LongRequest>" + filler + "</LongRequest>");
  std::string deep = "<LoginRequest>";
  for (int i = 0; i < 10000; ++i) deep += "<A>";
  for (int i = 0; i < 10000; ++i) deep += "</A>";
  Send(deep + "</LoginRequest>");
  // Only the request after them is answered.
  Send(kPremium);
  EXPECT_EQ(AnswerEndingWith("</PayPremiumResponse>").rfind(kPremiumAnswerStart, 0), 0u);
  Send("<EndlessRequest>" + filler + filler);
  const std::string text = Finish();
  EXPECT_NE(text.find("#1 refused, not answered: a request longer than 1048576 bytes"),
            std::string::npos)
      << text.substr(0, 2000);
  EXPECT_NE(text.find("#2 refused, not answered: a request whose elements nest deeper than 32"),
            std::string::npos)
      << text.substr(0, 2000);
  EXPECT_NE(text.find("#4 refused, not answered: a request longer than 1048576 bytes"),
            std::string::npos)
      << text.substr(0, 2000);
  EXPECT_NE(text.find("  requests        4: pay_premium 1"), std::string::npos) << text;
  EXPECT_NE(text.find("  refused         3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  answers         1\n"), std::string::npos) << text;
}

TEST_F(HostileGameTest, TheGamesBytesArePrintedEscaped) {
  Send("<PayPremiumRequest><AppId>\x1B[2J\x1B]0;owned\x07\nnext</AppId></PayPremiumRequest>");
  AnswerEndingWith("</PayPremiumResponse>");
  const std::string text = Finish();
  EXPECT_NE(text.find("AppId  \\x1B[2J\\x1B]0;owned\\x07\\nnext\n"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1B'), std::string::npos);
  EXPECT_EQ(text.find('\x07'), std::string::npos);
}

}  // namespace
}  // namespace ZVK::Testing
