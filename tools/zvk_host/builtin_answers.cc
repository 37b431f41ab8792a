/*
 * Builds a complete success answer for each kind of request, as a list of elements that the caller
 * still has to turn into text. BuiltInAnswers::For counts the request under its kind's key, then
 * hands over to the builder for that key. The builders are plain functions without state: they get
 * the count and, where they need them, the request and the time as arguments. What lasts between
 * calls is the clock and the map of counts, so the answers depend on the order in which requests
 * arrive.
 */
#include "tools/zvk_host/builtin_answers.h"

#include <chrono>
#include <string_view>

namespace ZVK::Host {
namespace {

constexpr std::uint32_t kUnitPrice = 100;  // per unit, in the currency's smallest unit

// An element that is present but empty counts as missing: "<TestCurrency></TestCurrency>" gives
// "USD" in a purchase, just as no element does.
std::string ValueOr(const Elements& request, const char* name, const std::string& fallback) {
  const auto value = FindValue(request, name);
  return value && !value->empty() ? *value : fallback;
}

// A whole number as the library wrote it (unsigned decimal), or `fallback`.
std::uint64_t NumberOr(const Elements& request, const char* name, std::uint64_t fallback) {
  const auto value = FindValue(request, name);
  if (!value || value->empty()) return fallback;
  std::uint64_t number = 0;
  for (char c : *value) {
    // One character that is not a digit discards the whole value, so "-3" and "2.5" give the
    // fallback and not a part of the number.
    if (c < '0' || c > '9') return fallback;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return number;
}

std::string Counted(const char* stem, int n) { return std::string(stem) + std::to_string(n); }

Elements Login(const Elements& request, int n) {
  return {{"UserId", "1001"},
          {"AccessToken", Counted("dev-access-token-", n)},
          {"ExpirationTimestamp", "4102444800"},
          {"Permissions", ValueOr(request, "Permissions", "")}};
}

Elements Purchase(const Elements& request, int n, std::int64_t now) {
  // The exact quantity wins, then the minimum, then 1. With no "Quantity" and a "QuantityMin" of
  // 3, the answer has quantity 3 and amount 3 * 100 = 300.
  const std::uint64_t quantity = NumberOr(request, "Quantity", NumberOr(request, "QuantityMin", 1));
  // A purchase by product URL names the product by its URL.
  const std::string product = ValueOr(request, "ProductId", ValueOr(request, "Product", ""));
  Elements answer = {{"PaymentId", Counted("dev-payment-", n)},
                     {"Amount", std::to_string(quantity * kUnitPrice)},
                     {"Currency", ValueOr(request, "TestCurrency", "USD")},
                     {"PurchaseTime", std::to_string(now)},
                     {"ProductId", product},
                     {"PurchaseToken", Counted("dev-purchase-token-", n)},
                     {"Quantity", std::to_string(quantity)}};
  // Uses FindValue and not ValueOr, so an id that was sent empty is still echoed, while a request
  // without one gets no "RequestId" element at all.
  if (const auto requestId = FindValue(request, "RequestId")) {
    answer.push_back({"RequestId", *requestId});
  }
  answer.push_back({"SignedRequest", Counted("dev-signed-request-", n)});
  answer.push_back({"Status", "completed"});
  return answer;
}

Elements PayPremium(int n, std::int64_t now) {
  return {{"PaymentId", Counted("dev-premium-payment-", n)},
          {"Amount", "499"},
          {"Currency", "USD"},
          {"PurchaseTime", std::to_string(now)},
          {"ProductId", "premium"},
          {"PurchaseToken", Counted("dev-premium-token-", n)},
          {"Quantity", "1"},
          {"SignedRequest", Counted("dev-premium-signed-", n)},
          {"Status", "completed"}};
}

Elements AppRequest(const Elements& request, int n) {
  // With a pre-send callback the game sends the request itself.
  const bool gameSends = ValueOr(request, "PreSendCallback", "0") == "1";
  return {{"RequestObjectId", Counted("dev-app-request-", n)},
          {"To", ValueOr(request, "To", "")},
          {"HasBeenSent", gameSends ? "false" : "true"}};
}

Elements AppRequestSend(const Elements& request, int n) {
  return {{"RequestObjectId", Counted("dev-sent-app-request-", n)},
          {"To", ValueOr(request, "To", "")},
          {"HasBeenSent", "true"}};
}

Elements EmberToken(int n) {
  const Elements lantern = {{"AccountType", "LANTERN"},
                            {"Id", "7001"},
                            {"AccessToken", Counted("dev-lantern-token-", n)}};
  const Elements kelvane = {{"AccountType", "ZORVEK_KELVANE"},
                            {"Id", "7002"},
                            {"AccessToken", Counted("dev-kelvane-token-", n)}};
  // The accounts stand back to back inside "Accounts", and the token comes
  // first: the library takes the first "AccessToken" of the whole answer.
  std::string accounts;
  // Element values are raw text, so each account is written out as "<Account>...</Account>" and
  // the joined string becomes the value of one outer element.
  for (const Elements* account : {&lantern, &kelvane}) {
    accounts += WriteDocument("Account", *account);
  }
  return {{"AccessToken", Counted("dev-ember-token-", n)}, {"Accounts", accounts}};
}

}  // namespace

BuiltInAnswers::BuiltInAnswers(Clock clock) : clock_(std::move(clock)) {
  // Calling an empty std::function throws, so a null clock is replaced here once and For can call
  // clock_ without a check.
  if (!clock_) {
    clock_ = [] {
      return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count());
    };
  }
}

Elements BuiltInAnswers::For(const RequestKind& kind, const Elements& request) {
  // A key not yet in the map starts at 0, so its first request gets 1. The number is used up even
  // when a scenario later withholds the answer.
  const int n = ++served_[kind.key];
  const std::string_view key = kind.key;
  if (key == "login") return Login(request, n);
  if (key == "feed_share") return {{"PostId", std::to_string(5000 + n)}};
  if (key == "purchase") return Purchase(request, n, clock_());
  if (key == "pay_premium") return PayPremium(n, clock_());
  if (key == "app_request") return AppRequest(request, n);
  if (key == "app_request_send") return AppRequestSend(request, n);
  if (key == "ember_token") return EmberToken(n);
  // Also reached by a key that has no branch above, so a new kind of request is merely
  // acknowledged until it gets its own branch.
  return {{"Logged", "true"}};  // app events
}

}  // namespace ZVK::Host
