// The test probe: a tiny game that the tests start as a real process, with
// the command line that matters, and that prints what it saw as
// "key=value" lines. Built twice: against the shipped client library, and
// (ZVK_PROBE_INTERNAL) from the library's sources, where it can also print
// the context's state.
//
// Modes (after "--mode"):
//   args              every argument of the process command line
//   option WORD       the value of the command-line option WORD
//   init [--app-id TEXT | --null-app-id] [--first-done FILE]
//        [--again-after FILE --app-id2 TEXT]
//                     initialises (twice when asked, the second time once
//                     FILE exists; the first call creates --first-done's
//                     file when it has returned) and prints the results
//   get-before-init   (internal) what Context::Get raises before initialisation
//   login [--count N] initialises with app id 1234, then N times: zvk_Login
//                     and wait for its message; prints ids, types, tokens
//   host-returns --ready1 F --go1 F --ready2 F --go2 F
//                     initialises and logs in; creates --ready1 and waits for
//                     --go1 (the host goes away meanwhile); initialises
//                     again; creates --ready2 and waits for --go2 (a new host
//                     comes up); logs in again. Prints every result and token
//   log-null-handles  logs through the default sink once before and once
//                     after initialisation
//   activate          initialises, sends zvk_ActivateApp before any login,
//                     then logs in and waits for the answer
//   recipients        prints the app request IDs through the two exports
//   requests [--transport-errors] [--timeout MS] [--wait MS]
//                     initialises (the pipe may be missing), optionally turns
//                     transport error messages on and sets a request
//                     time-out, sends one request of every
//                     kind, and prints each call's id and every message that
//                     arrives within MS (default 10000) as
//                     "message=<type>|<request id>|<is error>|<error text>"
//   host-closes       (internal) initialises, logs in while the host closes
//                     the pipe, then shows that the workers still run
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/zvk_platform.h"
#include "os/command_line.h"
#include "os/handle_count.h"
#include "os/unicode_text.h"

#if defined(ZVK_PROBE_INTERNAL)
#  include <atomic>

#  include "client/base/app_request_recipients.h"
#  include "client/base/command_line_option.h"
#  include "client/base/zvk_platform_exception.h"
#  include "client/context/context.h"
#  include "client/requests/request.h"
#  include "client/requests/request_processor.h"
#  include "client/results/message.h"
#  include "client/transport/named_pipe_connection.h"
#endif

namespace {

std::string Arg(const std::vector<std::string>& args, const std::string& name,
                const std::string& fallback = "") {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) return args[i + 1];
  }
  return fallback;
}

bool Has(const std::vector<std::string>& args, const std::string& name) {
  for (const auto& a : args) {
    if (a == name) return true;
  }
  return false;
}

void Print(const std::string& key, const std::string& value) {
  std::printf("%s=%s\n", key.c_str(), value.c_str());
  std::fflush(stdout);
}

#if defined(ZVK_PROBE_INTERNAL)
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

#endif

void WaitForFile(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::ifstream(path).good()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PrintInitialization(zvkPlatformInitializeResult result) {
  Print("result", std::to_string(result));
  Print("initialized", zvk_IsPlatformInitialized() ? "1" : "0");
#if defined(ZVK_PROBE_INTERNAL)
  if (ZVK::Platform::Context::Exists()) {
    Print("app_id", std::to_string(ZVK::Platform::Context::Get().appId()));
    Print("connected", ZVK::Platform::Context::Get().pipeConnection().stream() ? "1" : "0");
  }
#endif
}

int Init(const std::vector<std::string>& args) {
  const std::string appId = Arg(args, "--app-id");
  PrintInitialization(
      zvk_PlatformInitializeWindows(Has(args, "--null-app-id") ? nullptr : appId.c_str()));
  const std::string firstDone = Arg(args, "--first-done");
  if (!firstDone.empty()) std::ofstream(firstDone) << "done";
  const std::string again = Arg(args, "--again-after");
  if (!again.empty()) {
    WaitForFile(again);
    const std::string appId2 = Arg(args, "--app-id2", appId);
    PrintInitialization(zvk_PlatformInitializeWindows(appId2.c_str()));
  }
#if defined(ZVK_PROBE_INTERNAL)
  if (Has(args, "--threads") && ZVK::Platform::Context::Exists()) {
    const void* mine = &ZVK::Platform::Context::Get();
    std::vector<std::thread> threads;
    std::vector<const void*> seen(8, nullptr);
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([&seen, i] { seen[i] = &ZVK::Platform::Context::Get(); });
    }
    bool same = true;
    for (int i = 0; i < 8; ++i) {
      threads[i].join();
      same = same && seen[i] == mine;
    }
    Print("same_context_on_threads", same ? "1" : "0");
  }
#endif
  return 0;
}

// Polls for the next non-null message for up to `timeoutMs`.
zvkMessage* WaitForMessage(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (zvkMessage* message = zvk_PopMessage()) return message;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return nullptr;
}

std::string TokenText(const zvkAccessToken* token) {
  const size_t length = zvk_AccessToken_GetTokenString(token, nullptr, 0);
  std::string text(length + 1, '\0');
  zvk_AccessToken_GetTokenString(token, text.data(), text.size());
  text.resize(length);
  return text;
}

int Login(const std::vector<std::string>& args) {
  const int count = std::stoi(Arg(args, "--count", "1"));
  Print("result", std::to_string(zvk_PlatformInitializeWindows("1234")));
  Print("logged_in", zvk_IsLoggedIn() ? "1" : "0");
  for (int i = 0; i < count; ++i) {
    Print("id", std::to_string(zvk_Login()));
    zvkMessage* message = WaitForMessage(10000);
    if (message == nullptr) {
      Print("message", "none");
      continue;
    }
    Print("type", std::to_string(zvk_Message_GetType(message)));
    Print("token", TokenText(zvk_Message_AccessToken(message)));
#if defined(ZVK_PROBE_INTERNAL)
    Print("message_request_id", std::to_string(message->requestId));
#endif
    zvk_FreeMessage(message);
    Print("logged_in", zvk_IsLoggedIn() ? "1" : "0");
  }
  return 0;
}

int Activate() {
  Print("result", std::to_string(zvk_PlatformInitializeWindows("1234")));
  Print("activate_id", std::to_string(zvk_ActivateApp()));
  zvk_Login();
  zvkMessage* message = WaitForMessage(10000);
  Print("login_answered", message != nullptr ? "1" : "0");
  zvk_FreeMessage(message);
  return 0;
}

int Recipients() {
  const int count = zvk_AppRequestRecipient_GetNumberRequestIDs();
  Print("count", std::to_string(count));
#if defined(ZVK_PROBE_INTERNAL)
  // The list is read from the command line once and kept.
  Print("kept", &ZVK::Platform::AppRequestRecipientIds() == &ZVK::Platform::AppRequestRecipientIds()
                    ? "1"
                    : "0");
#endif
  for (int i = 0; i <= count; ++i) {
    const auto index = static_cast<uint32_t>(i);
    const size_t length = zvk_AppRequestRecipient_GetRequestIDAtIndex(nullptr, 0, index);
    std::string whole(length + 1, '?');
    zvk_AppRequestRecipient_GetRequestIDAtIndex(whole.data(), whole.size(), index);
    std::string cut(length + 1, '?');
    zvk_AppRequestRecipient_GetRequestIDAtIndex(cut.data(), length, index);
    std::string small(length + 1, '?');
    if (length > 0) zvk_AppRequestRecipient_GetRequestIDAtIndex(small.data(), length - 1, index);
    // Each buffer shown up to its first NUL ('?' marks bytes left alone).
    Print("id",
          std::to_string(length) + "|" + whole.c_str() + "|" + cut.c_str() + "|" + small.c_str());
  }
  return 0;
}

std::string ErrorText(const void* record) {
  const size_t length = zvk_Error_GetErrorMessage(record, nullptr, 0);
  std::string text(length + 1, '\0');
  zvk_Error_GetErrorMessage(record, text.data(), text.size());
  text.resize(length);
  return text;
}

// The record of any message, for the zvk_Error_* exports.
const void* RecordOf(const zvkMessage* message) {
  switch (zvk_Message_GetType(message)) {
    case 1:
      return zvk_Message_AccessToken(message);
    case 2:
      return zvk_Message_FeedShare(message);
    case 3:
      return zvk_Message_Purchase(message);
    case 5:
      return zvk_Message_AppRequest(message);
    case 6:
      return zvk_Message_EmberAccessToken(message);
    default:
      return nullptr;
  }
}

int Requests(const std::vector<std::string>& args) {
  const int waitMs = std::stoi(Arg(args, "--wait", "10000"));
  Print("result", std::to_string(zvk_PlatformInitializeWindows("1234")));
  if (Has(args, "--transport-errors")) zvk_SetTransportErrorMessages(true);
  if (Has(args, "--timeout")) {
    zvk_SetRequestTimeout(static_cast<uint32_t>(std::stoul(Arg(args, "--timeout"))));
  }
  std::vector<zvkRequestId> ids = {
      zvk_Login(),
      zvk_FeedShare("1", "link", nullptr, nullptr, nullptr, nullptr, nullptr),
      zvk_PurchaseIAP("product", 1, 0, 0, nullptr, nullptr, nullptr),
      zvk_PurchaseIAPWithProductURL("url", 1, 0, 0, nullptr, nullptr, nullptr),
      zvk_PayPremium(),
      zvk_AppRequest("hi", nullptr, nullptr, "2", nullptr, nullptr, 0, nullptr, nullptr),
      zvk_LogAppEvent("event", nullptr),
      zvk_FetchEmberAccessToken(),
  };
  for (zvkRequestId id : ids) Print("call", std::to_string(id));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  size_t received = 0;
  // Seven of the eight requests can give a message; the app event never does.
  while (received < ids.size() - 1 && std::chrono::steady_clock::now() < deadline) {
    zvkMessage* message = zvk_PopMessage();
    if (message == nullptr) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    ++received;
    const void* record = RecordOf(message);
    Print("message", std::to_string(zvk_Message_GetType(message)) + "|" +
                         std::to_string(zvk_Message_GetRequestID(message)) + "|" +
                         (zvk_Error_IsResponseError(record) ? "1" : "0") + "|" + ErrorText(record));
    zvk_FreeMessage(message);
  }
  return 0;
}

// Logs in and prints the token of the answer, or "none".
void LoginAndPrintToken() {
  Print("id", std::to_string(zvk_Login()));
  zvkMessage* message = WaitForMessage(10000);
  Print("token", message == nullptr ? "none" : TokenText(zvk_Message_AccessToken(message)));
  zvk_FreeMessage(message);
}

int HostReturns(const std::vector<std::string>& args) {
  Print("result", std::to_string(zvk_PlatformInitializeWindows("1234")));
  LoginAndPrintToken();
  std::ofstream(Arg(args, "--ready1")) << "ready";
  WaitForFile(Arg(args, "--go1"));
  Print("result", std::to_string(zvk_PlatformInitializeWindows("1234")));
  std::ofstream(Arg(args, "--ready2")) << "ready";
  WaitForFile(Arg(args, "--go2"));
  LoginAndPrintToken();
  return 0;
}

std::string Handles() {
  const auto count = ZVK::Os::OpenHandleCount();
  return count ? std::to_string(*count) : "unknown";
}

std::string PurchaseRequestId(const zvkMessage* message) {
  const zvkPurchase* purchase = zvk_Message_Purchase(message);
  const size_t length = zvk_Purchase_GetRequestId(purchase, nullptr, 0);
  std::string text(length + 1, '\0');
  zvk_Purchase_GetRequestId(purchase, text.data(), text.size());
  text.resize(length);
  return text;
}

// One purchase answered before the re-initialisations begin, so that the
// host has taken the first connection. Until a Linux host accepts it, a
// second client still fits into its listening queue, and a one-instance
// host then resets whichever of the two it did not take: the library would
// be left holding that one while the host, between its clients, listens on
// nothing for a moment. Prints "warm_up": the purchase's RequestId, or
// "none".
void TakeTheHostsConnection() {
  zvk_PurchaseIAP("gems", 1, 0, 0, "warm-up", nullptr, nullptr);
  zvkMessage* message = WaitForMessage(10000);
  Print("warm_up", message == nullptr ? "none" : PurchaseRequestId(message));
  zvk_FreeMessage(message);
}

int Storm(const std::vector<std::string>& args) {
  const int threadCount = std::stoi(Arg(args, "--threads", "16"));
  const int perThread = std::stoi(Arg(args, "--requests", "40"));
  const size_t total = static_cast<size_t>(threadCount) * static_cast<size_t>(perThread);
  Print("result", std::to_string(zvk_PlatformInitializeWindows("1234")));
  TakeTheHostsConnection();
  zvk_SetTransportErrorMessages(true);
  Print("handles_after_init", Handles());
  std::mutex mutex;
  std::map<zvkRequestId, std::string> sent;  // id -> the purchase's RequestId
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < perThread; ++i) {
        const std::string requestId = "t" + std::to_string(t) + "-" + std::to_string(i);
        const zvkRequestId id =
            zvk_PurchaseIAP("gems", 1, 0, 0, requestId.c_str(), nullptr, nullptr);
        {
          std::lock_guard<std::mutex> lock(mutex);
          sent[id] = requestId;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  struct Answer {
    zvkRequestId id;
    bool failed;
    std::string requestId;
  };
  std::vector<Answer> answers;
  int reinitialisations = 0;
  int refused = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (answers.size() < total && std::chrono::steady_clock::now() < deadline) {
    if (zvk_PlatformInitializeWindows("1234") != 0) ++refused;
    ++reinitialisations;
    while (zvkMessage* message = zvk_PopMessage()) {
      answers.push_back({zvk_Message_GetRequestID(message),
                         zvk_Error_IsResponseError(zvk_Message_Purchase(message)),
                         PurchaseRequestId(message)});
      zvk_FreeMessage(message);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (std::thread& thread : threads) thread.join();
  size_t own = 0, shifted = 0, failed = 0;
  for (const Answer& answer : answers) {
    if (answer.failed) {
      ++failed;
    } else if (answer.requestId == sent[answer.id]) {
      ++own;
    } else {
      ++shifted;
    }
  }
  Print("purchases", std::to_string(total));
  Print("own", std::to_string(own));
  Print("shifted", std::to_string(shifted));
  Print("failed", std::to_string(failed));
  Print("missing", std::to_string(total - answers.size()));
  Print("reinitialisations", std::to_string(reinitialisations));
  Print("reinitialisations_not_0", std::to_string(refused));
  Print("handles_at_end", Handles());
  return 0;
}

int Reinit(const std::vector<std::string>& args) {
  const int count = std::stoi(Arg(args, "--count", "2000"));
  Print("result", std::to_string(zvk_PlatformInitializeWindows("1234")));
  TakeTheHostsConnection();
  int refused = 0;
  for (int i = 1; i <= count; ++i) {
    if (zvk_PlatformInitializeWindows("1234") != 0) ++refused;
    if (i == 10) Print("handles_after_10", Handles());
  }
  Print("handles_after_last", Handles());
  Print("reinitialisations_not_0", std::to_string(refused));
  zvk_PurchaseIAP("gems", 1, 0, 0, "after", nullptr, nullptr);
  zvkMessage* message = WaitForMessage(10000);
  Print("after", message == nullptr ? "none" : PurchaseRequestId(message));
  zvk_FreeMessage(message);
  return 0;
}

int LogNullHandles() {
  std::fprintf(stderr, "before\n");
  std::fflush(stderr);
  zvk_Message_GetType(nullptr);
  std::fflush(stderr);
  std::fprintf(stderr, "initialising\n");
  std::fflush(stderr);
  Print("result", std::to_string(zvk_PlatformInitializeWindows("1234")));
  zvk_Message_GetType(nullptr);
  std::fflush(stderr);
  std::fprintf(stderr, "after\n");
  return 0;
}

#if defined(ZVK_PROBE_INTERNAL)
// A request that only records that a worker ran it.
class MarkRequest : public ZVK::Platform::Request {
 public:
  explicit MarkRequest(std::atomic<int>& runs) : runs_(runs) {}
  void Execute(ZVK::Platform::zvkRequestId) override { ++runs_; }

 private:
  std::atomic<int>& runs_;
};

int HostCloses() {
  using namespace ZVK::Platform;
  Print("result", std::to_string(zvk_PlatformInitializeWindows("1234")));
  // The host reads this request and closes the pipe without answering.
  Print("id", std::to_string(zvk_Login()));
  zvkMessage* message = WaitForMessage(1000);
  Print("message", message == nullptr ? "none" : "some");
  zvk_FreeMessage(message);
  // A request after the close fails at its write, also without a message.
  Print("id", std::to_string(zvk_Login()));
  message = WaitForMessage(300);
  Print("message", message == nullptr ? "none" : "some");
  zvk_FreeMessage(message);
  // Every worker still takes work.
  std::atomic<int> runs{0};
  Context& context = Context::Get();
  for (int i = 0; i < 16; ++i) {
    context.requestProcessor().Submit(std::make_unique<MarkRequest>(runs));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (runs.load() < 16 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Print("worker_runs", std::to_string(runs.load()));
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string mode = Arg(args, "--mode");
  if (mode == "args") {
    const auto split = ZVK::Os::SplitProcessCommandLine(ZVK::Os::GetProcessCommandLine());
    if (!split) return 2;
    for (const auto& argument : *split) Print("arg", ZVK::Os::Utf8FromUtf16(argument));
    return 0;
  }
#if defined(ZVK_PROBE_INTERNAL)
  if (mode == "option") {
    const std::string word = Arg(args, "option");
    const std::string value = ZVK::Platform::GetCommandLineOption(ZVK::Os::Utf16FromUtf8(word));
    Print("value_hex", Hex(value));
    return 0;
  }
  if (mode == "get-before-init") {
    try {
      ZVK::Platform::Context::Get();
      Print("exception", "none");
    } catch (const ZVK::Platform::ZVKPlatformException& e) {
      Print("exception", e.what());
    }
    return 0;
  }
#endif
  if (mode == "init") return Init(args);
  if (mode == "login") return Login(args);
  if (mode == "log-null-handles") return LogNullHandles();
  if (mode == "activate") return Activate();
  if (mode == "recipients") return Recipients();
  if (mode == "requests") return Requests(args);
  if (mode == "host-returns") return HostReturns(args);
  if (mode == "storm") return Storm(args);
  if (mode == "reinit") return Reinit(args);
#if defined(ZVK_PROBE_INTERNAL)
  if (mode == "host-closes") return HostCloses();
#endif
  Print("error", "unknown mode '" + mode + "'");
  return 2;
}
