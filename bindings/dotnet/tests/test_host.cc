// zvk_dotnet_test_host: the platform host that the .NET binding's tests run
// under. It serves a pipe of its own, starts the test program with "/pn" and
// the pipe name (and "/app_request_ids") appended to the program's own
// arguments, answers every request by the rules of AnswerFor below, and exits
// with the program's exit status.
//
//   zvk_dotnet_test_host [--app-request-ids IDS] -- PROGRAM [ARGUMENTS...]
//
// The options go last because the program is Mono running a test runner,
// whose own arguments come first; the library finds "/pn" anywhere on the
// command line.
#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/child_process.h"
#include "os/system_error_codes.h"
#include "tools/platform_host/platform_host.h"

namespace {

// The text of the first element `name` of `document`, as the library's
// readers find it.
std::string ElementText(const std::string& document, const std::string& name) {
  const std::string open = "<" + name + ">";
  const std::string close = "</" + name + ">";
  const size_t start = document.find(open);
  if (start == std::string::npos) return std::string();
  const size_t end = document.find(close, start);
  if (end == std::string::npos) return std::string();
  return document.substr(start + open.size(), end - start - open.size());
}

std::string Element(const std::string& name, const std::string& text) {
  return "<" + name + ">" + text + "</" + name + ">";
}

// What the host does with one request.
struct Reply {
  enum class Kind { kAnswer, kDrop } kind = Kind::kAnswer;
  std::string answer;
  int delayMs = 0;  // waits this long before answering
};

class AnswerBook {
 public:
  // The answer rules. A feed share's "ToId" picks the failure cases, so that
  // a test chooses the host's behaviour through its own request:
  //   "error"  an answer with an "Error" text;    "cancel" a cancelled one;
  //   "drop"   the host closes the pipe unanswered;
  //   "host:drop-next" answered, and the next request of any kind is
  //            dropped;
  //   "late"   the answer comes after three seconds;
  //   "host:requests" the "Error" text holds every request received so far,
  //            one per line, so a test can see the documents it caused.
  // Purchases echo what they were given; product id "declined" fails.
  Reply AnswerFor(const std::string& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string name = ZVK::Host::OuterElementName(request);
    if (dropNext_) {
      dropNext_ = false;
      requests_.push_back(request);
      return Reply{Reply::Kind::kDrop, "", 0};
    }
    if (name == "LoginRequest") {
      requests_.push_back(request);
      ++logins_;
      return Answered(Element("LoginResponse",
                              Element("UserId", "42") +
                                  Element("AccessToken", "token-" + std::to_string(logins_)) +
                                  Element("ExpirationTimestamp", "1700000000") +
                                  Element("Permissions", ElementText(request, "Permissions"))));
    }
    if (name == "FeedShareRequest") {
      const std::string to = ElementText(request, "ToId");
      if (to == "host:requests") {
        std::string all;
        for (const std::string& r : requests_) all += r + "\n";
        return Answered(Element("FeedShareResponse", Element("Error", all)));
      }
      requests_.push_back(request);
      if (to == "error") {
        return Answered(Element("FeedShareResponse", Element("Error", "share refused")));
      }
      if (to == "cancel") {
        return Answered(Element("FeedShareResponse", Element("Cancelled", "true")));
      }
      if (to == "drop") return Reply{Reply::Kind::kDrop, "", 0};
      dropNext_ = to == "host:drop-next";
      Reply reply = Answered(Element("FeedShareResponse", Element("PostId", "9001")));
      if (to == "late") reply.delayMs = 3000;
      return reply;
    }
    requests_.push_back(request);
    if (name == "PayRequest") {
      std::string product = ElementText(request, "ProductId");
      if (product.empty()) product = ElementText(request, "Product");
      const bool declined = product == "declined";
      return Answered(Element(
          "PayResponse", (declined ? Element("Error", "payment failed") : std::string()) +
                             Element("PaymentId", "pay-77") + Element("Amount", "499") +
                             Element("Currency", "EUR") + Element("PurchaseTime", "1700000001") +
                             Element("ProductId", product) + Element("PurchaseToken", "ptok") +
                             Element("Quantity", ElementText(request, "Quantity")) +
                             Element("RequestId", ElementText(request, "RequestId")) +
                             Element("Status", declined ? "failed" : "completed") +
                             Element("SignedRequest", "sig.payload") +
                             Element("ErrorCode", declined ? "1383" : "0") +
                             Element("ErrorMessage", declined ? "card declined" : "")));
    }
    if (name == "PayPremiumRequest") {
      return Answered(Element("PayPremiumResponse",
                              Element("PaymentId", "premium-1") + Element("Amount", "999") +
                                  Element("ProductId", "premium") + Element("Quantity", "1")));
    }
    if (name == "AppRequestRequest") {
      const bool preSend = ElementText(request, "PreSendCallback") == "1";
      return Answered(
          Element("AppRequestResponse", Element("RequestObjectId", "req-obj-1") +
                                            Element("To", ElementText(request, "To")) +
                                            Element("HasBeenSent", preSend ? "false" : "true")));
    }
    if (name == "AppRequestSendRequest") {
      return Answered(
          Element("AppRequestSendResponse", Element("RequestObjectId", "req-obj-2") +
                                                Element("To", ElementText(request, "To")) +
                                                Element("HasBeenSent", "true")));
    }
    if (name == "FetchEmberAccessTokenRequest") {
      return Answered(Element(
          "FetchEmberAccessTokenResponse",
          Element(
              "Accounts",
              Element("Account", Element("AccountType", "LANTERN") + Element("Id", "7") +
                                     Element("AccessToken", "ember-a")) +
                  Element("Account", Element("AccountType", "ZORVEK_KELVANE") + Element("Id", "8") +
                                         Element("AccessToken", "ember-b"))) +
              Element("AccessToken", "ember-a")));
    }
    // "XRequest" is answered by "XResponse".
    const std::string kind = name.size() > 7 && name.compare(name.size() - 7, 7, "Request") == 0
                                 ? name.substr(0, name.size() - 7)
                                 : std::string("Unknown");
    return Answered("<" + kind + "Response></" + kind + "Response>");
  }

 private:
  static Reply Answered(std::string answer) { return Reply{Reply::Kind::kAnswer, answer, 0}; }

  std::mutex mutex_;
  std::vector<std::string> requests_;
  int logins_ = 0;
  bool dropNext_ = false;
};

void Serve(ZVK::Host::PlatformHost& host, AnswerBook& book) {
  std::uint32_t error = 0;
  for (;;) {
    if (!host.server().WaitForClient(-1, &error)) {
      if (error == ZVK::Os::kErrorOperationAborted) return;
      continue;  // a refused peer; wait for the next
    }
    while (auto request = host.ReadRequest(-1)) {
      const Reply reply = book.AnswerFor(*request);
      if (reply.kind == Reply::Kind::kDrop) break;
      if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
      host.Answer(reply.answer);
    }
    // Also clears what was read past the last request.
    host.DisconnectGame();
  }
}

void Usage() {
  std::fprintf(stderr,
               "usage: zvk_dotnet_test_host [--app-request-ids IDS] -- PROGRAM [ARGUMENTS...]\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> ids;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--app-request-ids" && i + 1 < argc) {
      ids = argv[++i];
    } else if (arg == "--") {
      ++i;
      break;
    } else {
      Usage();
      return 2;
    }
  }
  if (i >= argc) {
    Usage();
    return 2;
  }
  const std::string program = argv[i++];
  std::vector<std::string> arguments(argv + i, argv + argc);
  try {
    ZVK::Host::PlatformHost host;
    arguments.push_back("/pn");
    arguments.push_back(host.pipeName());
    if (ids) {
      arguments.push_back("/app_request_ids");
      arguments.push_back(*ids);
    }
    AnswerBook book;
    std::thread server([&] { Serve(host, book); });
    std::uint32_t error = 0;
    auto child = ZVK::Os::ChildProcess::Start(program, arguments, {}, &error);
    int status = 2;
    if (child) {
      child->Wait(-1, &status);
    } else {
      std::fprintf(stderr, "zvk_dotnet_test_host: cannot start '%s': system error %u\n",
                   program.c_str(), static_cast<unsigned>(error));
    }
    host.Stop();
    server.join();
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zvk_dotnet_test_host: %s\n", e.what());
    return 2;
  }
}
