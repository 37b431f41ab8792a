// The kinds of request that the client library sends, as the development
// host names them: the key a scenario uses, the request document's outer
// element, the outer element of the host's answer and the message type the
// library makes of it (0: the answer gives no message).
//
// Thread-safe: the table is constant.
#pragma once

#include <string>
#include <vector>

namespace ZVK::Host {

struct RequestKind {
  const char* key;             // "login", "purchase", ...: scenario keys and printed names
  const char* document;        // "LoginRequest", ...
  const char* answerDocument;  // "LoginResponse", ...
  int messageType;             // 1, 2, 3, 5, 6, or 0 for app events
};

// Every kind, in the order the summary and --help list them.
const std::vector<RequestKind>& RequestKinds();

// The kind whose request document is `outerElement`, or null.
const RequestKind* FindKindByDocument(const std::string& outerElement);

// The kind whose scenario key is `key`, or null.
const RequestKind* FindKindByKey(const std::string& key);

// The keys of every kind, separated by ", ".
std::string KindKeyList();

}  // namespace ZVK::Host
