/*
 * Recognises a request by its opening tag, adds to that kind's atomic counter and builds the reply
 * from fixed XML and fields cut out of the request. Answer gives a reply on every path, falling
 * back to an unknown response. Fields are copied without decoding, so escaped text goes back still
 * escaped.
 */
#include "tests/load/fast_answers.h"

namespace ZVK::Load {
namespace {

// The text of the first "<name>...</name>" of `document`; empty when absent.
std::string ElementText(const std::string& document, const std::string& name) {
  // The brackets are part of the search, so "To" does not match "<ToId>". The closing tag is
  // looked for only after the opening one; without it the result is empty, as for an absent
  // element.
  const std::string opening = "<" + name + ">";
  const size_t begin = document.find(opening);
  if (begin == std::string::npos) return std::string();
  const size_t start = begin + opening.size();
  const size_t end = document.find("</" + name + ">", start);
  if (end == std::string::npos) return std::string();
  return document.substr(start, end - start);
}

// Searching backwards from position 0 tries that position alone, so a long document is not
// scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string LoginAnswer(const std::string& token) {
  return "<LoginResponse><UserId>42</UserId><AccessToken>" + token +
         "</AccessToken><ExpirationTimestamp>1700000000</ExpirationTimestamp>"
         "<Permissions>public_profile,email</Permissions></LoginResponse>";
}

}  // namespace

std::optional<std::string> FastAnswers::Answer(const std::string& request) {
  if (StartsWith(request, "<LoginRequest>")) {
    // The whole text must match: "publish_actions,email" would count as an ordinary login.
    if (ElementText(request, "Permissions") == "publish_actions") {
      ++questions_;
      // The question goes into its own counter, which keeps the login count to the load alone.
      // After three app events the token is the prefix followed by "3".
      return LoginAnswer(kAppEventsAnsweredPrefix +
                         std::to_string(Answered(RequestKind::kAppEvent)));
    }
    ++answered_[static_cast<int>(RequestKind::kLogin)];
    return LoginAnswer(LoginToken());
  }
  if (StartsWith(request, "<FeedShareRequest>")) {
    ++answered_[static_cast<int>(RequestKind::kFeedShare)];
    // A request without "ToId" gets an empty PostId, not a failure.
    return "<FeedShareResponse><PostId>" + ElementText(request, "ToId") +
           "</PostId></FeedShareResponse>";
  }
  if (StartsWith(request, "<PayRequest>")) {
    ++answered_[static_cast<int>(RequestKind::kPurchase)];
    return "<PayResponse><PaymentId>pay-1</PaymentId><Amount>199</Amount><Currency>EUR</Currency>"
           "<PurchaseTime>1700000000</PurchaseTime><ProductId>" +
           ElementText(request, "ProductId") +
           "</ProductId><Quantity>1</Quantity><Status>completed</Status></PayResponse>";
  }
  if (StartsWith(request, "<AppRequestRequest>")) {
    ++answered_[static_cast<int>(RequestKind::kAppRequest)];
    return "<AppRequestResponse><RequestObjectId>" + ElementText(request, "ObjectId") +
           "</RequestObjectId><To>" + ElementText(request, "To") +
           "</To><HasBeenSent>true</HasBeenSent></AppRequestResponse>";
  }
  if (StartsWith(request, "<FetchEmberAccessTokenRequest>")) {
    ++answered_[static_cast<int>(RequestKind::kEmberToken)];
    return "<FetchEmberAccessTokenResponse><AccessToken>" + EmberToken() +
           "</AccessToken><Accounts><Account><AccountType>LANTERN</AccountType><Id>7</Id>"
           "<AccessToken>account-token</AccessToken></Account></Accounts>"
           "</FetchEmberAccessTokenResponse>";
  }
  if (StartsWith(request, "<AppEventRequest>")) {
    // Counted before the answer is returned, so a question handled after this event already
    // includes it.
    ++answered_[static_cast<int>(RequestKind::kAppEvent)];
    return std::string("<AppEventResponse></AppEventResponse>");
  }
  ++unknown_;
  return std::string("<UnknownResponse></UnknownResponse>");
}

std::uint64_t FastAnswers::Answered(RequestKind kind) const {
  // The kind's number is the array index, so each kind must lie below kRequestKindCount.
  return answered_[static_cast<int>(kind)].load();
}

}  // namespace ZVK::Load
