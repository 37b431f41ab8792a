// docs/protocol.md cannot drift from the code: every example answer in it is
// the development host's built-in answer to the example request before it,
// and the library, used as a game uses it (the shipped library, its public
// exports, a real pipe), reads it into exactly the record the document
// shows.
//
// The document marks its examples with fenced blocks: "request" (a request
// document), "answer" (the answer to the kind it names) and "record" (the
// game's view, one "export=value" line each, or "no message").
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "tests/tools/host_runs.h"
#include "tools/platform_host/platform_host.h"
#include "tools/zvk_host/builtin_answers.h"
#include "tools/zvk_host/dev_host.h"

namespace ZVK::Testing {
namespace {

struct Example {
  std::optional<std::string> request;  // given for the host's built-in answers
  std::string answer;
  std::vector<std::string> record;
  size_t line = 0;  // of the answer in the document
};

std::vector<Example> ReadExamples(const std::string& document) {
  std::vector<Example> examples;
  std::optional<std::string> request;
  std::string block;
  std::string kind;
  size_t number = 0;
  size_t blockLine = 0;
  for (const std::string& line : Lines(document)) {
    ++number;
    if (kind.empty()) {
      for (const char* fence : {"request", "answer", "record"}) {
        if (line == std::string("```") + fence) {
          kind = fence;
          block.clear();
          blockLine = number;
        }
      }
      continue;
    }
    if (line != "```") {
      block += (block.empty() ? "" : "\n") + line;
      continue;
    }
    if (kind == "request") {
      request = block;
    } else if (kind == "answer") {
      examples.push_back({request, block, {}, blockLine});
      request.reset();
    } else if (!examples.empty()) {
      examples.back().record = Lines(block);
    }
    kind.clear();
  }
  return examples;
}

// The scripted game's calls that end with a request of `kind`.
std::vector<std::string> CallsFor(const std::string& kind) {
  if (kind == "app_request_send") return {"app_request_presend", "send"};
  if (kind == "app_event") return {"app_event", "pause", "feed_share"};
  if (kind == "purchase") return {"purchase"};
  return {kind};
}

TEST(ProtocolReferenceTest, EveryExampleAnswerIsBuiltInAndReadsAsDocumented) {
  const std::string document = ReadFile(DataPath("protocol.md"));
  ASSERT_FALSE(document.empty());
  const auto examples = ReadExamples(document);
  ASSERT_GE(examples.size(), 8u);
  std::set<std::string> kindsWithBuiltIn;
  for (const Example& example : examples) {
    SCOPED_TRACE("protocol.md line " + std::to_string(example.line));
    const auto answerElements = Host::ParseElements(example.answer);
    ASSERT_TRUE(answerElements && answerElements->size() == 1) << example.answer;
    const Host::RequestKind* kind = nullptr;
    for (const Host::RequestKind& k : Host::RequestKinds()) {
      if (answerElements->front().name == k.answerDocument) kind = &k;
    }
    ASSERT_NE(kind, nullptr) << example.answer;
    ASSERT_FALSE(example.record.empty());

    if (example.request) {
      // The host's own answer, with the document's purchase time.
      Host::BuiltInAnswers builtIn([] { return std::int64_t{1767225600}; });
      const auto request = Host::ParseDocumentChildren(*example.request);
      ASSERT_TRUE(request) << *example.request;
      EXPECT_EQ(Host::WriteDocument(kind->answerDocument,
                                    Host::AnswerElements(builtIn, *kind, *request, nullptr)),
                example.answer);
      kindsWithBuiltIn.insert(kind->key);
    }

    // Requests of the example's kind get the example answer, others the
    // host's built-in one.
    Host::PlatformHost host;
    Host::BuiltInAnswers builtIn;
    std::vector<std::string> asks;  // the serving thread's until Stop
    host.ServeInBackground([&](const std::string& request) -> std::optional<std::string> {
      const Host::RequestKind* asked = Host::FindKindByDocument(Host::OuterElementName(request));
      asks.push_back(asked != nullptr ? asked->key : request);
      if (asked == kind) return example.answer;
      if (asked == nullptr) return std::nullopt;
      return Host::WriteDocument(
          asked->answerDocument,
          builtIn.For(*asked, Host::ParseDocumentChildren(request).value_or(Host::Elements{})));
    });
    const auto calls = CallsFor(kind->key);
    const ChildOutput out = RunProbeUnderHost(host, {ScriptedGamePath(), calls});
    host.Stop();
    ASSERT_EQ(out.exitCode, 0) << out.text;
    const auto record = RecordLines(out, calls.size() - 1);
    if (example.record == std::vector<std::string>{"no message"}) {
      // The answer ended the app event's exchange: the request after it
      // reached the host and was answered.
      EXPECT_EQ(asks, (std::vector<std::string>{"app_event", "feed_share"}));
      EXPECT_NE(record, std::vector<std::string>{"answer=none"}) << out.text;
    } else {
      EXPECT_EQ(record, example.record) << out.text;
    }
  }
  // The document shows the host's answer for every kind.
  EXPECT_EQ(kindsWithBuiltIn.size(), Host::RequestKinds().size());
}

}  // namespace
}  // namespace ZVK::Testing
