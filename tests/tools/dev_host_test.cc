// The development host as a program: its built-in answers as a game reads
// them, scenarios (cancel, error, delay, sequence, close, never answer), its
// live output, transcript and summary, --wait, and its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "os/child_process.h"
#include "os/process_info.h"
#include "tests/tools/host_runs.h"

namespace ZVK::Testing {
namespace {

// Runs the scripted game under the host (quiet, so that only the game's
// lines and the summary are printed) with `scenario` when not empty.
ChildOutput RunScripted(const std::string& scenario, const std::vector<std::string>& gameArgs,
                        std::vector<std::string> hostArgs = {"--quiet"}) {
  std::string file;
  // With an empty text the option is left out, and the host gives its built-in answers.
  if (!scenario.empty()) {
    file = WriteTempFile("zvk-scenario", scenario);
    hostArgs.push_back("--scenario");
    hostArgs.push_back(file);
  }
  // The host's options must all be in place by now: what follows the game's path belongs to the
  // game, so --scenario behind it would never reach the host.
  hostArgs.push_back(ScriptedGamePath());
  hostArgs.insert(hostArgs.end(), gameArgs.begin(), gameArgs.end());
  const HostRun run = RunHost(hostArgs);
  // The file can go only after RunHost has returned, since the host reads it while it runs.
  if (!file.empty()) std::remove(file.c_str());
  ChildOutput output;
  output.exitCode = run.exitCode;
  // Both streams are joined, standard output first, so a test can look for a game's line and for a
  // host's message in one text.
  output.text = run.output + run.errors;
  return output;
}

// Compares whole lines, so "zvk_Purchase_GetAmount=30" would not pass for an amount of 300.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Makes ten calls in one session, so the answers also show the host's numbering: the purchase by
// URL is the second purchase and gets dev-payment-2.
TEST(DevHostTest, BuiltInAnswersReadAsFullRecords) {
  const ChildOutput out =
      RunScripted("", {"login", "feed_share", "purchase", "purchase_url", "pay_premium",
                       "app_request", "app_request_presend", "send", "app_event", "ember_token"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  struct Expected {
    // The position in the list of calls above, from 0: pay_premium is 4, ember_token is 9. Call 8,
    // the app event, has no row, and the check after the loop speaks for it.
    size_t call;
    std::vector<std::string> lines;  // each must be among the call's record lines
  };
  // The amounts depend on the quantity asked for: 3 gems cost 300 and 2 of the URL product cost
  // 200, so 100 apiece, while the premium purchase is a fixed 499 here.
  const std::vector<Expected> table = {
      {0,
       {"zvk_Message_GetType=1", "zvk_Error_IsResponseError=false", "zvk_AccessToken_IsValid=true",
        "zvk_AccessToken_GetUserID=1001", "zvk_AccessToken_GetTokenString=dev-access-token-1",
        "zvk_AccessToken_GetExpirationTimestamp=4102444800",
        // exactly the permissions asked for: public_profile and email
        "zvk_AccessToken_GetPermissions=0,1"}},
      {1, {"zvk_Message_GetType=2", "zvk_FeedShare_GetPostID=5001"}},
      {2,
       {"zvk_Message_GetType=3", "zvk_Purchase_GetProductId=gems", "zvk_Purchase_GetQuantity=3",
        "zvk_Purchase_GetAmount=300", "zvk_Purchase_GetCurrency=EUR",
        "zvk_Purchase_GetRequestId=order-1", "zvk_Purchase_GetStatus=completed",
        "zvk_Purchase_GetPaymentID=dev-payment-1",
        "zvk_Purchase_GetPurchaseToken=dev-purchase-token-1", "zvk_Purchase_GetErrorCode=0",
        "zvk_Error_IsResponseError=false"}},
      {3,
       {"zvk_Purchase_GetProductId=https://example.com/p/1", "zvk_Purchase_GetQuantity=2",
        "zvk_Purchase_GetAmount=200", "zvk_Purchase_GetCurrency=USD",
        "zvk_Purchase_GetPaymentID=dev-payment-2"}},
      {4,
       {"zvk_Message_GetType=3", "zvk_Purchase_GetProductId=premium", "zvk_Purchase_GetAmount=499",
        "zvk_Purchase_GetQuantity=1"}},
      {5,
       {"zvk_Message_GetType=5", "zvk_AppRequest_GetTo=2001,2002",
        "zvk_AppRequest_GetRequestObjectId=dev-app-request-1",
        // sent by the platform: the game did not ask to send it
        "zvk_AppRequest_HasBeenSent=true"}},
      {6, {"zvk_AppRequest_GetTo=2001,2002", "zvk_AppRequest_HasBeenSent=false"}},
      {7,
       {"zvk_Message_GetType=5", "zvk_AppRequest_GetTo=2001,2002",
        "zvk_AppRequest_GetRequestObjectId=dev-sent-app-request-1",
        "zvk_AppRequest_HasBeenSent=true"}},
      {9,
       {"zvk_Message_GetType=6", "zvk_EmberAccessToken_GetTokenString=dev-ember-token-1",
        "zvk_EmberAccessToken_GetNumberOfAccounts=2", "zvk_EmberAccessToken_GetAccountType[0]=1",
        "zvk_EmberAccessToken_GetAccountID[0]=7001",
        "zvk_EmberAccessToken_GetAccountAccessTokenString[0]=dev-lantern-token-1",
        "zvk_EmberAccessToken_GetAccountType[1]=2", "zvk_EmberAccessToken_GetAccountID[1]=7002",
        "zvk_EmberAccessToken_GetAccountAccessTokenString[1]=dev-kelvane-token-1"}},
  };
  for (const Expected& expected : table) {
    // Looks up the lines of this one call, so an equal line from another purchase or app request
    // cannot satisfy the row.
    const auto record = RecordLines(out, expected.call);
    for (const std::string& line : expected.lines) {
      EXPECT_TRUE(Contains(record, line)) << "call " << expected.call << ": " << line;
    }
  }
  // The app event was answered, so the Ember request after it went through.
  EXPECT_EQ(out.Values("done"), std::vector<std::string>{"1"});
  // The counts go by kind of request and not by the game's call names: both purchase forms make
  // "purchase 2", both app request forms "app_request 2", and the eight figures add up to 10.
  EXPECT_NE(out.text.find("  requests        10: login 1, feed_share 1, purchase 2, "
                          "pay_premium 1, app_request 2, app_request_send 1, app_event 1, "
                          "ember_token 1"),
            std::string::npos)
      << out.text;
}

TEST(DevHostTest, ScenariosChangeWhatTheGameReads) {
  struct Case {
    const char* what;
    const char* scenario;
    // Besides calls this may hold options of the game, such as --wait-ms 1500. They are no calls,
    // so the index into the expected lists does not count them.
    std::vector<std::string> calls;
    std::vector<std::vector<std::string>> expected;  // per call: lines among its record
  };
  // An object answers each request of its kind, while an array is used up entry by entry, after
  // which the built-in answers return. Elements are laid over the built-in answer: a failed
  // purchase still names its product, gems. A null takes an element out, which leaves the
  // cancelled login without a valid token. The cases in which no message comes shorten the game's
  // wait, so that they end soon.
  const std::vector<Case> cases = {
      {"a cancelled login",
       R"({"login": {"cancelled": true, "elements": {"AccessToken": null}}})",
       {"login"},
       {{"zvk_Error_IsResponseCancelled=true", "zvk_Error_IsResponseError=false",
         "zvk_AccessToken_IsValid=false"}}},
      {"a purchase error reaches zvk_Error_* and the purchase's own fields",
       R"({"purchase": {"error": "Card declined",
            "elements": {"Status": "failed", "ErrorCode": 402, "ErrorMessage": "declined"}}})",
       {"purchase"},
       {{"zvk_Error_IsResponseError=true", "zvk_Error_GetErrorMessage=Card declined",
         "zvk_Purchase_GetStatus=failed", "zvk_Purchase_GetErrorCode=402",
         "zvk_Purchase_GetErrorMessage=declined", "zvk_Purchase_GetProductId=gems"}}},
      {"a sequence: the first purchase fails, the second succeeds, later ones are built in",
       R"({"purchase": [{"error": "first"}, {"elements": {"Amount": 1}}]})",
       {"purchase", "purchase", "purchase"},
       {{"zvk_Error_GetErrorMessage=first"},
        {"zvk_Error_IsResponseError=false", "zvk_Purchase_GetAmount=1"},
        {"zvk_Error_IsResponseError=false", "zvk_Purchase_GetAmount=300"}}},
      {"one answer object applies to every request of its kind",
       R"({"feed_share": {"elements": {"PostId": 77, "Extra": true}}})",
       {"feed_share", "feed_share"},
       {{"zvk_FeedShare_GetPostID=77"}, {"zvk_FeedShare_GetPostID=77"}}},
      {"closing the pipe with transport error messages off: no message, no hang",
       R"({"login": [{"close": true}]})",
       {"--wait-ms", "1500", "login"},
       {{"answer=none"}}},
      {"closing the pipe with transport error messages on: the error message",
       R"({"login": [{"close": true}]})",
       {"--transport-errors", "login"},
       {{"zvk_Message_GetType=1", "zvk_Error_IsResponseError=true",
         "zvk_Error_GetErrorMessage=Failed to read the answer from the server.",
         "zvk_AccessToken_IsValid=false"}}},
      {"never answering: the game gets nothing and still ends",
       R"({"ember_token": {"never_answer": true}})",
       {"--wait-ms", "1000", "feed_share", "ember_token"},
       {{"zvk_FeedShare_GetPostID=5001"}, {"answer=none"}}},
  };
  for (const Case& c : cases) {
    const ChildOutput out = RunScripted(c.scenario, c.calls);
    EXPECT_EQ(out.exitCode, 0) << c.what << "\n" << out.text;
    // The game prints this at its end, so a case in which it crashed or stopped halfway fails even
    // when the lines looked for were already printed.
    EXPECT_EQ(out.Values("done"), std::vector<std::string>{"1"}) << c.what << "\n" << out.text;
    for (size_t call = 0; call < c.expected.size(); ++call) {
      const auto record = RecordLines(out, call);
      for (const std::string& line : c.expected[call]) {
        EXPECT_TRUE(Contains(record, line)) << c.what << ": call " << call << ": " << line << "\n"
                                            << out.text;
      }
    }
  }
}

// After the host closed the pipe, the next request connects again and is
// answered: the host waits for the game again after each close. The game
// pauses before that request: on Linux the OS layer listens again only after
// it has closed the old connection, and a connect in between is refused.
TEST(DevHostTest, TheRequestAfterACloseIsAnsweredOnAFreshConnection) {
  const ChildOutput out = RunScripted(R"({"login": [{"close": true}]})",
                                      {"--transport-errors", "login", "pause", "feed_share"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Contains(RecordLines(out, 0), "zvk_Error_IsResponseError=true")) << out.text;
  // The pause takes a place in the numbering: login is 0, pause 1 and feed_share 2.
  EXPECT_TRUE(Contains(RecordLines(out, 2), "zvk_FeedShare_GetPostID=5001")) << out.text;
  // Two requests, two outcomes: the closed login is not counted as an answer, and the share is the
  // one answer.
  EXPECT_NE(out.text.find("  closes          1"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("  answers         1"), std::string::npos) << out.text;
}

// Every request ends in exactly one outcome of the summary.
void ExpectSummaryAddsUp(const nlohmann::json& summary) {
  // A request counted under two outcomes, or under none, breaks the equality. With an answered
  // login and a share that came too late, it is 1 + 1 = 2.
  int outcomes = 0;
  for (const char* outcome :
       {"answers", "unrecognised", "refused", "closes", "never_answered", "not_delivered"}) {
    outcomes += summary[outcome].get<int>();
  }
  EXPECT_EQ(outcomes, summary["requests"].get<int>()) << summary.dump();
}

// Reads a transcript of one JSON object a line and deletes the file, so it can be called once for
// a path. A line cut short makes parse throw, which fails the test.
std::vector<nlohmann::json> TranscriptEvents(const std::string& path) {
  std::vector<nlohmann::json> events;
  for (const std::string& line : Lines(ReadFile(path)))
    events.push_back(nlohmann::json::parse(line));
  std::remove(path.c_str());
  return events;
}

TEST(DevHostTest, DelayAndTranscript) {
  const std::string transcript = TempPath("zvk-transcript");
  const ChildOutput out =
      RunScripted(R"({"feed_share": {"delay_ms": 300}})", {"login", "feed_share", "pay_premium"},
                  {"--quiet", "--transcript", transcript});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Contains(RecordLines(out, 1), "zvk_FeedShare_GetPostID=5001"));
  std::vector<nlohmann::json> events;
  for (const std::string& line : Lines(ReadFile(transcript))) {
    events.push_back(nlohmann::json::parse(line));
  }
  std::remove(transcript.c_str());
  std::vector<std::string> kinds;
  // Starts below any real time, so if no answer to the share is recorded the check for 300 ms
  // fails instead of passing unnoticed.
  double feedShareMs = -1;
  for (const auto& event : events) {
    if (event["event"] == "request") kinds.push_back(event["kind"]);
    // The event's name is tested before its kind is read: an event such as "connected" need not
    // have one, and reading a missing key of a constant JSON object is undefined.
    if (event["event"] == "answer" && event["kind"] == "feed_share") {
      feedShareMs = event["elapsed_ms"];
      EXPECT_EQ(event["document"], "<FeedShareResponse><PostId>5001</PostId></FeedShareResponse>");
    }
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"login", "feed_share", "pay_premium"}));
  // Only the lower limit is checked. The delay guarantees 300 ms, but a busy machine may take
  // longer.
  EXPECT_GE(feedShareMs, 300.0);
  ASSERT_FALSE(events.empty());
  // The connection must be the first event and the summary the last, whatever lies between.
  EXPECT_EQ(events.front()["event"], "connected");
  const auto& summary = events.back();
  EXPECT_EQ(summary["event"], "summary");
  EXPECT_EQ(summary["requests"], 3);
  ExpectSummaryAddsUp(summary);
  EXPECT_EQ(summary["answers"], 3);
  EXPECT_EQ(summary["game_exit_status"], 0);
  EXPECT_GE(summary["longest_answer_ms"].get<double>(), 300.0);
}

TEST(DevHostTest, AnAnswerThatTheGameDidNotWaitForIsCountedAndItsLeavingRecorded) {
  // The game waits 300 ms for the share's answer, which comes after 3 s; it
  // ends first, and the host with it.
  const std::string transcript = TempPath("zvk-overtaken");
  // The tenfold gap between the two times leaves room for a slow machine: the share's answer
  // cannot arrive before the game gives up. The login has no delay and is answered as usual.
  const ChildOutput out = RunScripted(R"({"feed_share": {"delay_ms": 3000}})",
                                      {"--wait-ms", "300", "login", "feed_share"},
                                      {"--quiet", "--transcript", transcript});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Contains(RecordLines(out, 1), "answer=none")) << out.text;
  EXPECT_NE(out.text.find("  not delivered   1\n"), std::string::npos) << out.text;
  const auto events = TranscriptEvents(transcript);
  ASSERT_FALSE(events.empty());
  std::vector<std::string> names;
  for (const auto& event : events) names.push_back(event["event"]);
  // The whole order is fixed, not just the set of names: the share's outcome has to be written
  // before the game's leaving, so that a reader of the transcript finds each request closed by
  // then.
  EXPECT_EQ(names, (std::vector<std::string>{"connected", "request", "answer", "request",
                                             "not_delivered", "disconnected", "summary"}));
  const auto& summary = events.back();
  EXPECT_EQ(summary["requests"], 2);
  EXPECT_EQ(summary["answers"], 1);
  EXPECT_EQ(summary["not_delivered"], 1);
  ExpectSummaryAddsUp(summary);
}

TEST(DevHostTest, LiveOutputShowsRequestsAndAnswersQuietShowsOnlyTheSummary) {
  // The empty option list drops the default --quiet, which is what turns on the live lines.
  const ChildOutput live = RunScripted("", {"login", "feed_share"}, {});
  ASSERT_EQ(live.exitCode, 0) << live.text;
  const auto lines = Lines(live.text);
  // Looks for parts of lines, because the live lines also hold text that changes from run to run,
  // such as the time an answer took.
  const auto has = [&](const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("] #1 login request")) << live.text;
  EXPECT_TRUE(has("Permissions  public_profile,email"));
  EXPECT_TRUE(has("] #1 login answer after "));
  // Token values are shortened.
  EXPECT_TRUE(has("AccessToken          dev-acce... (18 bytes)")) << live.text;
  // The game's own record line ends with the full token, and that is right. The space at the end
  // of the pattern keeps that line from matching, so the check is about the host's output.
  EXPECT_FALSE(has("dev-access-token-1 ")) << live.text;
  EXPECT_TRUE(has("] #2 feed_share request"));
  EXPECT_TRUE(has("LinkCaption      caption"));
  EXPECT_TRUE(has("game connected"));
  EXPECT_TRUE(has("  answers         2"));
  EXPECT_TRUE(has("  longest answer  "));

  const ChildOutput quiet = RunScripted("", {"login"});
  ASSERT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.text.find("login request"), std::string::npos) << quiet.text;
  EXPECT_EQ(quiet.text.find("serving pipe"), std::string::npos) << quiet.text;
  // The summary is printed in quiet mode too, and tests that run with --quiet rely on that.
  EXPECT_NE(quiet.text.find("zvk_host: summary"), std::string::npos) << quiet.text;
}

TEST(DevHostTest, ExitsWithTheGamesStatusAndPassesItsArgumentsAndAppRequestIds) {
  // "--" ends the host's options.
  const ChildOutput out = RunScripted("", {"--exit", "7", "login"}, {"--quiet", "--"});
  EXPECT_EQ(out.exitCode, 7) << out.text;
  EXPECT_NE(out.text.find("  game exit status 7\n"), std::string::npos) << out.text;

  // A Windows failure status is named beside its number. (On Linux an exit
  // status holds 8 bits, and the game's ends as its low byte.)
  const ChildOutput missingDll = RunScripted("", {"--exit", "-1073741515"}, {"--quiet"});
  // Branches on the status that came back and not on the platform. As a signed 32-bit number
  // 0xC0000135 is -1073741515; its low byte is 0x35, which is the 53 that the other branch
  // expects.
  if (missingDll.exitCode == -1073741515) {
    EXPECT_NE(missingDll.text.find("  game exit status -1073741515 (0xC0000135: a DLL that the "
                                   "program needs was not found)"),
              std::string::npos)
        << missingDll.text;
  } else {
    EXPECT_EQ(missingDll.exitCode, 0x35) << missingDll.text;
    EXPECT_NE(missingDll.text.find("  game exit status 53\n"), std::string::npos)
        << missingDll.text;
  }

  // The sample game prints the ids it was started with.
  const HostRun sample =
      RunHost({"--quiet", "--app-request-ids", "11,22", SampleGamePath(), "--timeout", "60"});
  EXPECT_EQ(sample.exitCode, 0) << sample.output;
  // The sample game numbers the ids from 0, so id 1 is the second of "11,22". Finding it shows
  // that the list was passed on and split.
  EXPECT_NE(sample.output.find("app request id 1: 22"), std::string::npos) << sample.output;
}

// A game run by another program: the host finds that program in PATH as a
// shell would, and puts "/pn NAME" after the game's arguments, where the
// program passes it on to the game (Linux: sh running a script; Windows: the
// command prompt running the game).
TEST(DevHostTest, AGameRunByAProgramFoundInPathGetsThePipeAfterItsArguments) {
  // A suffix on program names marks Windows, where the command prompt takes the place of sh.
  const bool windows = Os::ProgramFileName("game") != "game";
  std::vector<std::string> command;
  std::string script;
  if (windows) {
    command = {"cmd", "/c", ScriptedGamePath()};
  } else {
    // "$@" hands on each argument unchanged, with the pipe option that the host adds at the end;
    // without it the game would never learn the pipe's name. exec puts the game in the shell's
    // place, so its exit status is the one the host sees, and the inner quotes allow a path with
    // spaces.
    script = WriteTempFile("zvk-game-script", "exec \"" + ScriptedGamePath() + "\" \"$@\"\n");
    command = {"sh", script};
  }
  command.push_back("login");
  std::vector<std::string> arguments = {"--quiet"};
  arguments.insert(arguments.end(), command.begin(), command.end());
  const HostRun run = RunHost(arguments);
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  ChildOutput game;
  // RecordLines takes a ChildOutput, so the host's standard output is wrapped in one; the game's
  // lines are part of it.
  game.text = run.output;
  EXPECT_TRUE(Contains(RecordLines(game, 0), "zvk_AccessToken_GetUserID=1001")) << run.output;
  if (!script.empty()) std::remove(script.c_str());
}

TEST(DevHostTest, TheHostsArgumentsGoAfterTheGamesOrFirstWhenAsked) {
  for (const bool first : {false, true}) {
    std::vector<std::string> arguments;
    if (first) arguments.push_back("--host-args-first");
    // No --quiet here: the test reads the line in which the host shows the command that it
    // started.
    arguments.insert(arguments.end(), {"--app-request-ids", "5", ScriptedGamePath(), "login"});
    const HostRun run = RunHost(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const auto lines = Lines(run.output);
    const auto started = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.rfind("zvk_host: started ", 0) == 0;
    });
    ASSERT_NE(started, lines.end()) << run.output;
    // The host picks the pipe's name, so it is taken from the line itself and then put into the
    // expected text. " /pn " is five characters long, which is why 5 is added.
    const std::string pipe = started->substr(started->find(" /pn ") + 5);
    // When the name ends the line, find gives npos and substr keeps the whole rest.
    const std::string name = pipe.substr(0, pipe.find(' '));
    // Compares the whole line, so it fixes the order of the arguments and also that nothing else
    // was added. Either way the host's own arguments stay together, the pipe before the request
    // ids.
    EXPECT_EQ(*started, "zvk_host: started " + ScriptedGamePath() +
                            (first ? " /pn " + name + " /app_request_ids 5 login"
                                   : " login /pn " + name + " /app_request_ids 5"));
    ChildOutput game;
    game.text = run.output;
    EXPECT_TRUE(Contains(RecordLines(game, 0), "zvk_AccessToken_GetUserID=1001")) << run.output;
  }
}

// Plays the part of someone who starts the game by hand. The host has to run beside the test, so
// it is started directly and writes to files that can be read while it is still running.
TEST(DevHostTest, WaitServesAGameStartedByHand) {
  const std::string out = TempPath("zvk-wait-out");
  Os::ChildProcessOptions files;
  files.stdoutPath = out;
  files.stderrPath = TempPath("zvk-wait-err");
  std::uint32_t error = 0;
  auto host =
      Os::ChildProcess::Start(HostPath(), {"--wait", "--app-request-ids", "5"}, files, &error);
  ASSERT_TRUE(host) << error;
  // The host prints the pipe name and the command line to start the game.
  std::string pipe;
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Reads the file again and again until the host has announced its pipe. The deadline uses the
  // steady clock, which a change of the system time does not move, and ends the test if the host
  // never gets that far.
  while (pipe.empty() && std::chrono::steady_clock::now() < deadline) {
    text = ReadFile(out);
    const std::string marker = "zvk_host: serving pipe '";
    const size_t at = text.find(marker);
    // Without the marker the end stays npos too. The closing quote is required because the file
    // may be read while the line is half written; a name cut short would send the game to a pipe
    // that does not exist.
    const size_t end = at == std::string::npos ? at : text.find('\'', at + marker.size());
    if (end != std::string::npos) {
      pipe = text.substr(at + marker.size(), end - at - marker.size());
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ASSERT_FALSE(pipe.empty()) << text;
  EXPECT_NE(text.find("start the game with: GAME /pn " + pipe + " /app_request_ids 5"),
            std::string::npos)
      << text;
  // The game gets the pipe before its own call here, as a person might type it, and has ended when
  // this returns.
  const ChildOutput game = RunProbe({"/pn", pipe, "login"}, ScriptedGamePath());
  EXPECT_EQ(game.exitCode, 0) << game.text;
  EXPECT_TRUE(Contains(RecordLines(game, 0), "zvk_AccessToken_GetUserID=1001")) << game.text;
  // The host ends by itself once the game has gone.
  int status = -1;
  // The limit keeps a host that fails to notice the game's end from blocking the test run.
  ASSERT_TRUE(host->Wait(60000, &status));
  EXPECT_EQ(status, 0);
  // The summary is written at the end, so the text read earlier cannot hold it; the file is read
  // again after the host has exited.
  text = ReadFile(out);
  EXPECT_NE(text.find("  requests        1: login 1"), std::string::npos) << text;
  std::remove(out.c_str());
  std::remove(files.stderrPath.c_str());
}

}  // namespace
}  // namespace ZVK::Testing
