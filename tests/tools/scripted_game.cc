// A game for the development host's tests: it makes the calls named on its
// command line one after another, through the shipped library's public
// header, and prints each answer's record as "export=value" lines, the way a
// game reads it.
//
//   scripted_game [--transport-errors] [--wait-ms N] [--exit STATUS] CALL...
//
// CALL is login, feed_share, purchase, purchase_url, pay_premium,
// app_request, app_request_presend, send (zvk_AppRequest_Send of the latest
// app request), app_event, ember_token, or pause (300 ms, so that an app
// event before it reaches the host first). Per call it prints "call=CALL" and
// "id=ID", then either the record lines of the message with that id, or
// "answer=none" when none came within N ms (10000 by default). App events
// have no message and are not waited for. Exits with STATUS (0 by default).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "client/zvk_platform.h"

namespace {

// Turns a list of words into library calls and their answers into text that a test can compare.
// main sorts the arguments, initializes the library, then takes the calls in order: it issues one,
// prints its id, lets WaitFor poll the message queue for that id, and picks a printer by the
// message's type number. The printers read records obtained from the message, so a message is
// freed after printing. One message outlives its turn: the latest app request stays in
// lastAppRequest, because a later "send" works on its record.
void Print(const std::string& key, const std::string& value) {
  std::printf("%s=%s\n", key.c_str(), value.c_str());
}

const char* Flag(bool value) { return value ? "true" : "false"; }

// Length first, then a buffer of length + 1, as the header asks.
template <typename Getter>
std::string Text(Getter getter) {
  const size_t length = getter(nullptr, 0);
  std::string text(length + 1, '\0');
  getter(text.data(), text.size());
  // The getter reports the length without the terminator: for "EUR" it says 3, a buffer of 4 is
  // passed, and cutting back to 3 keeps the terminator out of the printed line. An empty text
  // takes a buffer of one.
  text.resize(length);
  return text;
}

// Takes an untyped pointer because the zvk_Error functions are used here on several kinds of
// record. The printers call it first, so a record's output starts with these three lines.
void PrintOutcome(const void* record) {
  Print("zvk_Error_IsResponseCancelled", Flag(zvk_Error_IsResponseCancelled(record)));
  Print("zvk_Error_IsResponseError", Flag(zvk_Error_IsResponseError(record)));
  Print("zvk_Error_GetErrorMessage",
        Text([&](char* b, size_t s) { return zvk_Error_GetErrorMessage(record, b, s); }));
}

void PrintAccessToken(const zvkAccessToken* t) {
  PrintOutcome(t);
  Print("zvk_AccessToken_IsValid", Flag(zvk_AccessToken_IsValid(t)));
  Print("zvk_AccessToken_GetUserID", std::to_string(zvk_AccessToken_GetUserID(t)));
  Print("zvk_AccessToken_GetTokenString",
        Text([&](char* b, size_t s) { return zvk_AccessToken_GetTokenString(t, b, s); }));
  Print("zvk_AccessToken_GetExpirationTimestamp",
        std::to_string(zvk_AccessToken_GetExpirationTimestamp(t)));
  // The same two steps as Text, but counted in scopes and with no place for a terminator. The
  // scopes are then joined by commas: 0 and 1 print as "0,1", and no scopes give an empty value.
  std::vector<zvkLoginScope> scopes(zvk_AccessToken_GetPermissions(t, nullptr, 0));
  zvk_AccessToken_GetPermissions(t, scopes.data(), scopes.size());
  std::string list;
  for (zvkLoginScope scope : scopes) list += (list.empty() ? "" : ",") + std::to_string(scope);
  Print("zvk_AccessToken_GetPermissions", list);
}

void PrintPurchase(const zvkPurchase* p) {
  PrintOutcome(p);
  using Getter = size_t (*)(const zvkPurchase*, char*, size_t);
  // The purchase text getters share one signature, so they can be passed by name; the inner lambda
  // fixes the record and leaves the buffer and size that Text supplies.
  const auto text = [&](Getter getter) {
    return Text([&](char* b, size_t s) { return getter(p, b, s); });
  };
  Print("zvk_Purchase_GetPaymentID", text(zvk_Purchase_GetPaymentID));
  Print("zvk_Purchase_GetAmount", std::to_string(zvk_Purchase_GetAmount(p)));
  Print("zvk_Purchase_GetCurrency", text(zvk_Purchase_GetCurrency));
  Print("zvk_Purchase_GetPurchaseTime", std::to_string(zvk_Purchase_GetPurchaseTime(p)));
  Print("zvk_Purchase_GetProductId", text(zvk_Purchase_GetProductId));
  Print("zvk_Purchase_GetPurchaseToken", text(zvk_Purchase_GetPurchaseToken));
  Print("zvk_Purchase_GetQuantity", std::to_string(zvk_Purchase_GetQuantity(p)));
  Print("zvk_Purchase_GetRequestId", text(zvk_Purchase_GetRequestId));
  Print("zvk_Purchase_GetStatus", text(zvk_Purchase_GetStatus));
  Print("zvk_Purchase_GetSignedRequest", text(zvk_Purchase_GetSignedRequest));
  Print("zvk_Purchase_GetErrorCode", std::to_string(zvk_Purchase_GetErrorCode(p)));
  Print("zvk_Purchase_GetErrorMessage", text(zvk_Purchase_GetErrorMessage));
}

void PrintAppRequest(const zvkAppRequest* r) {
  PrintOutcome(r);
  Print("zvk_AppRequest_GetRequestObjectId",
        Text([&](char* b, size_t s) { return zvk_AppRequest_GetRequestObjectId(r, b, s); }));
  Print("zvk_AppRequest_GetTo",
        Text([&](char* b, size_t s) { return zvk_AppRequest_GetTo(r, b, s); }));
  Print("zvk_AppRequest_HasBeenSent", Flag(zvk_AppRequest_HasBeenSent(r)));
}

void PrintEmberToken(const zvkEmberAccessToken* t) {
  PrintOutcome(t);
  Print("zvk_EmberAccessToken_GetTokenString",
        Text([&](char* b, size_t s) { return zvk_EmberAccessToken_GetTokenString(t, b, s); }));
  const size_t count = zvk_EmberAccessToken_GetNumberOfAccounts(t);
  Print("zvk_EmberAccessToken_GetNumberOfAccounts", std::to_string(count));
  // The index becomes part of the key, so two accounts give keys ending in [0] and [1]. With no
  // accounts the count is the last line of the record.
  for (size_t i = 0; i < count; ++i) {
    const std::string at = "[" + std::to_string(i) + "]";
    Print("zvk_EmberAccessToken_GetAccountType" + at,
          std::to_string(zvk_EmberAccessToken_GetAccountType(t, i)));
    Print("zvk_EmberAccessToken_GetAccountID" + at,
          Text([&](char* b, size_t s) { return zvk_EmberAccessToken_GetAccountID(t, i, b, s); }));
    Print("zvk_EmberAccessToken_GetAccountAccessTokenString" + at, Text([&](char* b, size_t s) {
            return zvk_EmberAccessToken_GetAccountAccessTokenString(t, i, b, s);
          }));
  }
}

// Waits for the message answering `id`; messages for other ids are printed
// as "stray=ID" and freed.
zvkMessage* WaitFor(zvkRequestId id, int waitMs) {
  // A steady clock keeps the limit right when the system time is changed. With a wait of 0 the
  // loop is not entered and no message is taken from the queue.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (zvkMessage* message = zvk_PopMessage()) {
      // The caller takes over the message and has to free it.
      if (zvk_Message_GetRequestID(message) == id) return message;
      Print("stray", std::to_string(zvk_Message_GetRequestID(message)));
      zvk_FreeMessage(message);
      // Skips the sleep, so a backlog of stray messages is drained at once; the pause is for an
      // empty queue.
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> calls;
  int waitMs = 10000;
  bool transportErrors = false;
  int exitStatus = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "/pn" || arg == "/app_request_ids") {
      ++i;  // the host's options, read by the library
    } else if (arg == "--transport-errors") {
      transportErrors = true;
    } else if (arg == "--exit" && i + 1 < argc) {
      exitStatus = std::stoi(argv[++i]);
    } else if (arg == "--wait-ms" && i + 1 < argc) {
      waitMs = std::stoi(argv[++i]);
    } else {
      calls.push_back(arg);
    }
  }
  zvk_SetTransportErrorMessages(transportErrors);
  Print("init", std::to_string(zvk_PlatformInitializeWindows("1234")));
  zvkMessage* lastAppRequest = nullptr;  // kept for "send"
  for (const std::string& call : calls) {
    const zvkLoginScope scopes[] = {0, 1};
    zvkRequestId id = 0;
    if (call == "login") {
      id = zvk_Login_WithScopes(2, scopes);
    } else if (call == "feed_share") {
      id = zvk_FeedShare("42", "https://example.com", "name", "caption", "description", nullptr,
                         "source");
    } else if (call == "purchase") {
      id = zvk_PurchaseIAP("gems", 3, 1, 5, "order-1", "pp-1", "EUR");
    } else if (call == "purchase_url") {
      id = zvk_PurchaseIAPWithProductURL("https://example.com/p/1", 2, 0, 0, nullptr, nullptr,
                                         nullptr);
    } else if (call == "pay_premium") {
      id = zvk_PayPremium();
    } else if (call == "app_request" || call == "app_request_presend") {
      id = call == "app_request"
               ? zvk_AppRequest("hi", "send", "obj", "2001,2002", nullptr, nullptr, 0, nullptr,
                                nullptr)
               : zvk_AppRequestWithPreSendCallback("hi", "send", "obj", "2001,2002", nullptr,
                                                   nullptr, 0, nullptr, nullptr);
    } else if (call == "send") {
      // Needs an earlier app request that was answered, since lastAppRequest is set only where a
      // message of type 5 is printed.
      id = zvk_AppRequest_Send(zvk_Message_AppRequest(lastAppRequest));
    } else if (call == "app_event") {
      id = zvk_LogAppEvent("event", nullptr);
    } else if (call == "ember_token") {
      id = zvk_FetchEmberAccessToken();
    } else if (call == "pause") {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    } else {
      Print("error", "unknown call " + call);
      // Stops at the first unknown word. The calls before it have been made and printed, and the
      // missing "done" line shows that the run was cut short.
      return 2;
    }
    Print("call", call);
    Print("id", std::to_string(id));
    // An id of 0 names no request to wait for, and waiting would just use up waitMs. A pause
    // leaves id at 0 as well.
    if (call == "app_event" || call == "pause" || id == 0) continue;
    zvkMessage* message = WaitFor(id, waitMs);
    if (message == nullptr) {
      // The run goes on after a missing answer. If the message arrives later, the next WaitFor
      // prints it as a stray.
      Print("answer", "none");
      continue;
    }
    Print("zvk_Message_GetType", std::to_string(zvk_Message_GetType(message)));
    switch (zvk_Message_GetType(message)) {
      case 1:
        PrintAccessToken(zvk_Message_AccessToken(message));
        break;
      case 2:
        PrintOutcome(zvk_Message_FeedShare(message));
        Print("zvk_FeedShare_GetPostID",
              std::to_string(zvk_FeedShare_GetPostID(zvk_Message_FeedShare(message))));
        break;
      case 3:
        PrintPurchase(zvk_Message_Purchase(message));
        break;
      case 5:
        PrintAppRequest(zvk_Message_AppRequest(message));
        // The earlier request can go now, as a "send" that used it has already been issued.
        // Ownership then moves from message to lastAppRequest; if message were not cleared, the
        // zvk_FreeMessage after the switch would free the record that a later "send" reads.
        zvk_FreeMessage(lastAppRequest);
        lastAppRequest = message;
        message = nullptr;
        break;
      case 6:
        PrintEmberToken(zvk_Message_EmberAccessToken(message));
        break;
    }
    Print("end", call);
    zvk_FreeMessage(message);
    // Output to a pipe or file is buffered in blocks, so without the flush a reader could wait for
    // an answer that has already been printed.
    std::fflush(stdout);
  }
  zvk_FreeMessage(lastAppRequest);
  Print("done", "1");
  return exitStatus;
}
