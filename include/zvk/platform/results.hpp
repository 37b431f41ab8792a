// What the answers become: owning C++ values, copied out of the library's
// records once, when the answer is popped. They hold no pointer into the
// library (except AppRequestResult, below), so they outlive the message and
// the Platform that made them, and may be copied and moved freely.
//
// Every result carries the id of the request it answers and the state that
// every record has: whether the user cancelled, and the answer's "Error"
// text. A request whose exchange with the platform host failed (no host, the
// host closed the pipe, no answer in time) also answers, as a result whose
// errorMessage says what failed ("Failed to read the answer from the
// server.", ...) and whose other fields are empty or 0.
//
// Part of zvk/platform.hpp (include that).
#ifndef ZVK_PLATFORM_RESULTS_HPP
#define ZVK_PLATFORM_RESULTS_HPP

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "zvk/platform/names.hpp"
#include "zvk/platform/request_handle.hpp"

namespace zvk {

namespace detail {
class Dispatcher;
struct AnswerReader;
}  // namespace detail

// The part that every result shares.
struct ResultBase {
  RequestId requestId = 0;   // the id the request call returned
  bool cancelled = false;    // the user cancelled
  std::string errorMessage;  // the answer's "Error" text; empty when there is none

  // True when the answer reports an error (the platform's, or a failed
  // exchange's).
  bool failed() const noexcept { return !errorMessage.empty(); }
};

// A login's answer (Platform::Login), or the active access token.
struct LoginResult : ResultBase {
  Zvid userId = 0;
  std::string token;
  std::int64_t expirationTimestamp = 0;  // exactly as the platform sent it
  std::vector<LoginScope> permissions;   // the granted permissions, in the platform's order

  // True when the answer carried a token.
  bool valid() const noexcept { return !token.empty(); }
};

struct FeedShareResult : ResultBase {
  Zvid postId = 0;
};

// The answer to the payment calls (PurchaseIap, PurchaseIapWithProductUrl,
// PayPremium). No field is interpreted.
struct PurchaseResult : ResultBase {
  std::string paymentId;
  std::uint32_t amount = 0;  // in whatever unit the platform sends
  std::string currency;
  std::int64_t purchaseTime = 0;
  std::string productId;
  std::string purchaseToken;
  std::uint32_t quantity = 0;
  std::string gameRequestId;  // the game's own request text given to the call
  std::string status;
  std::string signedRequest;
  // The purchase's own error report ("ErrorCode", "ErrorMessage"); the
  // answer's "Error" text is ResultBase::errorMessage.
  std::int64_t purchaseErrorCode = 0;
  std::string purchaseErrorMessage;
};

// An app request's answer (AppRequest, AppRequestWithPreSendCallback, and
// AppRequestResult::Send).
//
// Unlike the other results, it keeps the library's record (and its message)
// alive, shared by all its copies and freed with the last one, so that Send
// and hasBeenSent work on the value the answer came from. Do not call Send
// for one answer (one value or its copies) from two threads at once.
struct AppRequestResult : ResultBase {
  std::string requestObjectId;
  std::string to;  // the recipients exactly as the platform gave them

  // Whether the request has been sent: by the platform, or by Send on this
  // answer. False for a value that holds no answer (default-made).
  bool hasBeenSent() const noexcept;

  // Sends a request that the platform has not sent (and the user did not
  // cancel) and marks it sent; its answer arrives as a new AppRequestResult,
  // through `callback` when one is given, as for any request. Returns the
  // send's handle, or an empty handle when nothing was sent (already sent,
  // cancelled, the library not initialised, or no answer held). When the
  // Platform that made this value is gone, the send still goes out but its
  // callable is not kept: its answer can only be polled (by a later
  // Platform).
  // Throws: std::bad_alloc only, before anything is sent.
  RequestHandle<AppRequestResult> Send(Callback<AppRequestResult> callback = {}) const;

 private:
  friend struct detail::AnswerReader;
  std::shared_ptr<zvkMessage> message_;  // owns record_
  zvkAppRequest* record_ = nullptr;
  std::weak_ptr<detail::Dispatcher> dispatcher_;
};

struct EmberAccount {
  EmberAccountType type = EmberAccountType::Other;
  std::string id;
  std::string accessToken;
};

// The sister platform's access token (Platform::FetchEmberAccessToken).
struct EmberTokenResult : ResultBase {
  std::string token;
  std::vector<EmberAccount> accounts;  // in the answer's order
};

// One answer of any kind, as Platform::PopAnswer gives it.
using Answer =
    std::variant<LoginResult, FeedShareResult, PurchaseResult, AppRequestResult, EmberTokenResult>;

// The part of `answer` that every result shares.
inline const ResultBase& BaseOf(const Answer& answer) noexcept {
  return std::visit([](const auto& result) -> const ResultBase& { return result; }, answer);
}

// The kind of `answer` (None for a variant left without a value).
inline MessageType TypeOf(const Answer& answer) noexcept {
  constexpr MessageType kTypes[] = {MessageType::AccessToken, MessageType::FeedShare,
                                    MessageType::Purchase, MessageType::AppRequest,
                                    MessageType::EmberAccessToken};
  return answer.valueless_by_exception() ? MessageType::None : kTypes[answer.index()];
}

inline bool AppRequestResult::hasBeenSent() const noexcept {
  return record_ != nullptr && zvk_AppRequest_HasBeenSent(record_);
}

}  // namespace zvk

#endif  // ZVK_PLATFORM_RESULTS_HPP
