// The sample game's whole run under the development host, as the README's
// first command runs it, and with the example scenario.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/tools/host_runs.h"

namespace ZVK::Testing {
namespace {

// Compares whole lines, leading spaces included, but neither their order nor how often they occur.
// EXPECT keeps going, so one run reports every missing line.
void ExpectLines(const std::string& output, const std::vector<std::string>& expected) {
  const auto lines = Lines(output);
  for (const std::string& line : expected) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << output;
  }
}

// Every call the game names ("sample game: CALL -> request N") is followed
// by its answer ("sample game: answer to CALL (request N): TYPE"), matched by
// the id the call returned. Returns the calls with their answer types.
std::map<std::string, std::string> AnswersByCall(const std::string& output) {
  // Filled completely before any answer is looked up, so the order of the output does not matter.
  // A call named twice keeps only its last request.
  std::map<std::string, std::string> calls;  // call -> "request N"
  std::map<std::string, std::string> answers;
  const std::string prefix = "sample game: ";
  for (const std::string& line : Lines(output)) {
    if (line.rfind(prefix, 0) != 0) continue;
    const size_t arrow = line.find(" -> request ");
    if (arrow != std::string::npos) {
      // For "sample game: zvk_FeedShare -> request 5" the prefix is 13 characters and the arrow is
      // at 26, so the key is "zvk_FeedShare"; skipping the 4 characters of " -> " leaves "request
      // 5".
      calls[line.substr(prefix.size(), arrow - prefix.size())] = line.substr(arrow + 4);
    }
  }
  for (const auto& [call, request] : calls) {
    // The closing "): " is part of the match, so "request 1" cannot pick up the answer to "request
    // 11". A call without an answer gets no entry in the result.
    const std::string answer = prefix + "answer to " + call + " (" + request + "): ";
    for (const std::string& line : Lines(output)) {
      if (line.rfind(answer, 0) == 0) answers[call] = line.substr(answer.size());
    }
  }
  return answers;
}

TEST(SampleGameUnderHostTest, EveryRequestIsAnsweredAndPrinted) {
  // The two ids come back in the expected lines as the count 2 and, numbered from 0, as "app
  // request id 1: 22". The 60 seconds stay below RunHost's default of 120000 ms, so the game can
  // report its own time-out before RunHost stops waiting.
  const HostRun run = RunHost({"--app-request-ids", "11,22", SampleGamePath(), "--timeout", "60"});
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  ExpectLines(run.output, {
                              "sample game: zvk_PlatformInitializeWindows(\"1234\") = 0",
                              "sample game: started for 2 app request id(s)",
                              "    app request id 1: 22",
                              "    token              dev-access-token-1",
                              "    permissions        public_profile email user_friends",
                              "    logged in          yes",
                              "    post id            5001",
                              "    amount             300",
                              "    currency           EUR",
                              "    product id         https://example.com/products/sword",
                              "    product id         premium",
                              "    to                 2001,2002",
                              "    sent               no",
                              "    sent               yes",
                              "    account 1: type 2 (ZORVEK_KELVANE)",
                              "      token            dev-kelvane-token-1",
                              "sample game: every request has its answer",
                              // the host's side
                              "             ValueToSum   2.5",
                              "  requests        11: login 1, feed_share 1, purchase 2, "
                              "pay_premium 1, app_request 1, app_request_send 1, app_event 3, "
                              "ember_token 1",
                              "  answers         11",
                              "  game exit status 0",
                          });
  // Eight of the 11 requests counted above; the three app_event ones have no entry here. The whole
  // maps are compared, so a call that lost its answer fails the test, and so does a newly named
  // call: add it here when the game gains one.
  const std::map<std::string, std::string> answers = {
      {"zvk_Login_WithScopes", "zvk_AccessToken"},
      {"zvk_FeedShare", "zvk_FeedShare"},
      {"zvk_PurchaseIAP", "zvk_Purchase"},
      {"zvk_PurchaseIAPWithProductURL", "zvk_Purchase"},
      {"zvk_PayPremium", "zvk_Purchase"},
      {"zvk_AppRequestWithPreSendCallback", "zvk_AppRequest"},
      {"zvk_AppRequest_Send", "zvk_AppRequest"},
      {"zvk_FetchEmberAccessToken", "zvk_EmberAccessToken"}};
  EXPECT_EQ(AnswersByCall(run.output), answers) << run.output;
  // The form data parameters travel in key order.
  EXPECT_NE(run.output.find("                 Key    character"), std::string::npos);
}

TEST(SampleGameUnderHostTest, TheExampleScenarioShowsTheErrorPaths) {
  const HostRun run = RunHost({"--scenario", DataPath("cancelled-login-failed-purchase.json"),
                               SampleGamePath(), "--timeout", "60"});
  // A cancelled login and a declined payment are answers too, so the run still ends with 0.
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  // The two status lines stand for the two purchase outcomes; ExpectLines asks only that both
  // appear, not which came first.
  ExpectLines(run.output, {
                              "zvk_host: scenario: the user cancels the login; the first "
                              "purchase is declined, the second goes through",
                              "    cancelled          yes",
                              "    valid              no",
                              "    logged in          no",
                              "    error              The payment was declined.",
                              "    status             failed",
                              "    error code         402",
                              "    error message      card_declined",
                              "    status             completed",
                              "sample game: every request has its answer",
                          });
}

TEST(SampleGameUnderHostTest, ARequestLeftUnansweredIsNamedAfterTheTimeOut) {
  const std::string scenario =
      WriteTempFile("zvk-never", R"({"ember_token": {"never_answer": true}})");
  // The test has to sit through the whole time-out, hence 3 seconds; the same number is part of
  // the message looked up below, so change both together.
  const HostRun run =
      RunHost({"--quiet", "--scenario", scenario, SampleGamePath(), "--timeout", "3"});
  // Removed only after the host has ended, since it reads the file, and before the checks, because
  // a failing ASSERT leaves the function at once.
  std::remove(scenario.c_str());
  // 1 tells a run that ended with a request unanswered from -1, which RunHost returns when the
  // host itself did not end in time.
  EXPECT_EQ(run.exitCode, 1) << run.output;
  // The library sends one request at a time, so the ones after the
  // unanswered request are named too.
  const auto lines = Lines(run.output);
  // Only the start of the line is fixed; the calls listed behind it are checked separately.
  const auto named = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("sample game: no answer after 3 s to: ", 0) == 0;
  });
  // Must stay an ASSERT: the next check dereferences the iterator, which is not allowed at the end
  // of the vector.
  ASSERT_NE(named, lines.end()) << run.output;
  // The space before and " (request " behind pin down the full call name while leaving the request
  // number open.
  EXPECT_NE(named->find(" zvk_FetchEmberAccessToken (request "), std::string::npos) << *named;
  // The host counts just the request it held back, although the game may name several, as the
  // later ones were still waiting to be sent.
  EXPECT_NE(run.output.find("  never answered  1"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace ZVK::Testing
