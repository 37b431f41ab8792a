// The C++ face of the client library (LibZVKPlatform64 / LibZVKPlatform32).
//
//   #include "zvk/platform.hpp"      (CMake: target_link_libraries(game PRIVATE ZVK::PlatformCpp))
//
//   zvk::Platform platform;
//   if (platform.Initialize("1234") != zvk::InitializeResult::Success) { ... }
//   platform.Login({zvk::LoginScope::Email}, [](const zvk::LoginResult& r) { ... });
//   // every frame:
//   platform.RunCallbacks();
//
// Header-only, over the library's C exports alone (client/zvk_platform.h):
// no C++ type, exception or allocation crosses the library's boundary, so a
// game built with another compiler or another C++ standard library than the
// library's works the same. C++17 or later.
//
// Every request is a function that returns at once with a typed handle of
// its call (RequestHandle<Result>) and takes, optionally, a callable for its
// answer. RunCallbacks pops every message waiting, copies each into a result
// value (results.hpp), frees it, and calls the callable of its request, on
// the thread that calls RunCallbacks, in the order in which the answers
// arrived, once each. Cancel drops a callable whose answer has not come. An
// answer whose request has no callable (or was made through the C exports)
// is kept for PopAnswer, the polling form; a game that never polls should
// give every request a callable, or those answers pile up.
//
// Failed exchanges answer too: the Platform constructor turns the library's
// transport error messages on (zvk_SetTransportErrorMessages(true); the C
// default is off), so a request whose exchange with the platform host fails
// (no host, the host closed the pipe, no answer within the request time-out)
// reaches its callable as a result whose errorMessage names the failure,
// never as silence. SetTransportErrorMessages(false) turns them off again.
//
// Exceptions. Nothing throws across the frame loop unless the game asks for
// it:
// - noexcept, throw nothing: Initialize, IsInitialized, IsLoggedIn,
//   SetTransportErrorMessages, SetRequestTimeout, Cancel, RunCallbacks(),
//   PopAnswer, the destructor, and the names of names.hpp.
// - std::bad_alloc only, and then nothing was sent: every request function
//   (keeping a callable, copying form data for the library) and
//   AppRequestResult::Send.
// - std::bad_alloc only: the constructor, ActiveAccessToken,
//   AppRequestRecipients, SetLogSink, SetCallbackExceptionHandler, FormData.
// - RunCallbacks(CallbackExceptions::Rethrow): whatever a callable throws.
// Inside RunCallbacks and PopAnswer, running out of memory while an answer
// is copied loses that answer (its callable is never called).
// What a callable throws goes, by default, to the handler set with
// SetCallbackExceptionHandler, or nowhere. What the log sink throws is
// dropped. (A mutex that cannot be locked, which the standard library
// reports with std::system_error, is not counted: it does not happen on a
// working system.)
//
// Thread rule: request functions, Cancel, SetLogSink and the process-wide
// settings may be called from any thread. RunCallbacks and PopAnswer are
// called from one thread at a time (the frame loop); from inside a
// callable, RunCallbacks returns 0 at once and PopAnswer gives only the
// answers already kept. Have one Platform per process: the library has one
// message queue, and two Platforms would take each other's answers.
//
// Lifetime: destroying the Platform drops every callable it holds and every
// answer it keeps, and removes its log sink; no callable of it runs
// afterwards. Answers that arrive later for its requests are left in the
// library's queue, for a later Platform's PopAnswer (or zvk_PopMessage).
// REQUIRES: no other call on the Platform runs while it is destroyed.
#ifndef ZVK_PLATFORM_HPP
#define ZVK_PLATFORM_HPP

#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "client/zvk_platform.h"
#include "zvk/platform/dispatcher.hpp"
#include "zvk/platform/form_data.hpp"
#include "zvk/platform/log_sink.hpp"
#include "zvk/platform/names.hpp"
#include "zvk/platform/request_handle.hpp"
#include "zvk/platform/results.hpp"

namespace zvk {

// Texts of a request: std::nullopt leaves the element out of the request
// document. A text ends at its first zero byte.
using OptionalText = std::optional<std::string>;

// A post for FeedShare; every text may be left out.
struct FeedShareParams {
  OptionalText toId;
  OptionalText link;
  OptionalText linkName;
  OptionalText linkCaption;
  OptionalText linkDescription;
  OptionalText pictureLink;
  OptionalText mediaSource;
};

// The rest of a purchase, after its product. Quantities of 0 are left out;
// a negative one is sent as its unsigned 32-bit value.
struct PurchaseParams {
  std::int32_t quantity = 0;
  std::int32_t quantityMin = 0;
  std::int32_t quantityMax = 0;
  OptionalText gameRequestId;  // the game's own request text, sent along
  OptionalText pricepointId;
  OptionalText testCurrency;
};

// An app request to friends. `to`, `filters` and `excludeIds` go as written
// (for instance ids separated by commas); maxRecipients 0 is left out.
struct AppRequestParams {
  OptionalText message;
  OptionalText actionType;
  OptionalText objectId;
  OptionalText to;
  OptionalText filters;
  OptionalText excludeIds;
  std::int32_t maxRecipients = 0;
  OptionalText data;
  OptionalText title;
};

namespace detail {

inline const char* TextOrNull(const OptionalText& text) noexcept {
  return text ? text->c_str() : nullptr;
}

// The decimal text that zvk_PlatformInitializeWindows reads back as
// `appId`: it reads a signed 64-bit number, so an id above the signed range
// is written as the negative number of the same 64 bits.
struct AppIdText {
  explicit AppIdText(std::uint64_t appId) noexcept {
    const auto end = std::to_chars(text, text + sizeof text - 1, static_cast<std::int64_t>(appId));
    *end.ptr = '\0';
  }
  char text[24];
};

}  // namespace detail

class Platform {
 public:
  // Turns the library's transport error messages on (see the file comment).
  Platform() : dispatcher_(std::make_shared<detail::Dispatcher>()) {
    zvk_SetTransportErrorMessages(true);
  }

  ~Platform() {
    dispatcher_->Close();
    detail::LogSlot::Get().Release(this);
  }

  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // ---- The library

  // Initialises the library for the application `appId` (decimal text); the
  // pipe comes from the "/pn" option that the platform host put on the
  // process's command line. A later call keeps the first app id and only
  // retries the connection. Call it from one thread at a time.
  InitializeResult Initialize(const char* appId) noexcept {
    return static_cast<InitializeResult>(zvk_PlatformInitializeWindows(appId));
  }
  InitializeResult Initialize(const std::string& appId) noexcept {
    return Initialize(appId.c_str());
  }
  InitializeResult Initialize(std::uint64_t appId) noexcept {
    return Initialize(detail::AppIdText(appId).text);
  }

  // True once Initialize set the library up (Success or PipeUnavailable).
  static bool IsInitialized() noexcept { return zvk_IsPlatformInitialized(); }

  // True once a login answer carried a token; stays true.
  static bool IsLoggedIn() noexcept { return zvk_IsLoggedIn(); }

  // The token of the latest login that carried one (its requestId is 0), or
  // none.
  static std::optional<LoginResult> ActiveAccessToken() {
    const zvkAccessToken* token = zvk_AccessToken_GetActiveAccessToken();
    if (token == nullptr) return std::nullopt;
    LoginResult result;
    detail::AnswerReader::ReadRecord(token, 0, result);
    return result;
  }

  // The app request ids that the launcher passed with "/app_request_ids",
  // read from the command line at every call.
  static std::vector<std::string> AppRequestRecipients() {
    const std::int32_t count = zvk_AppRequestRecipient_GetNumberRequestIDs();
    std::vector<std::string> ids;
    for (std::int32_t i = 0; i < count; ++i) {
      const auto index = static_cast<std::uint32_t>(i);
      ids.push_back(detail::ReadText([index](char* b, std::size_t s) {
        return zvk_AppRequestRecipient_GetRequestIDAtIndex(b, s, index);
      }));
    }
    return ids;
  }

  // Process-wide: whether failed exchanges answer (on from the
  // constructor). Applies to exchanges that end after the call.
  static void SetTransportErrorMessages(bool enabled) noexcept {
    zvk_SetTransportErrorMessages(enabled);
  }

  // Process-wide: how long a request waits for its answer to begin; 0 (the
  // library's default) waits without limit. A negative time counts as 0, a
  // time beyond 2^32 - 1 ms as that.
  static void SetRequestTimeout(std::chrono::milliseconds timeout) noexcept {
    using Count = std::chrono::milliseconds::rep;
    const Count ms = timeout.count();
    const Count most = static_cast<Count>(UINT32_MAX);
    zvk_SetRequestTimeout(ms <= 0 ? 0u : static_cast<std::uint32_t>(ms < most ? ms : most));
  }

  // Installs `sink` as the library's log sink (see log_sink.hpp: it is
  // called on the library's worker threads, several at once); an empty one
  // turns the library's logging off. The Platform keeps it alive and, when
  // destroyed, removes it (if it is still the one installed).
  // REQUIRES: not called from inside the sink.
  void SetLogSink(LogSink sink) { detail::LogSlot::Get().Set(std::move(sink), this); }

  // Where RunCallbacks() hands what a callable throws; empty: nowhere.
  void SetCallbackExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    dispatcher_->SetExceptionHandler(std::move(handler));
  }

  // ---- Requests. Each returns at once; its handle is empty (id 0) when the
  // library is not initialised, and the callable is then dropped.

  // Logs the user in with "public_profile".
  RequestHandle<LoginResult> Login(Callback<LoginResult> callback = {}) {
    return Submit<LoginResult>([] { return zvk_Login(); }, std::move(callback));
  }

  // Logs the user in with these permissions, in this order.
  RequestHandle<LoginResult> Login(const std::vector<LoginScope>& scopes,
                                   Callback<LoginResult> callback = {}) {
    std::vector<zvkLoginScope> values;
    values.reserve(scopes.size());
    for (const LoginScope scope : scopes) values.push_back(static_cast<zvkLoginScope>(scope));
    return Submit<LoginResult>(
        [&values] {
          return zvk_Login_WithScopes(static_cast<std::uint32_t>(values.size()),
                                      values.empty() ? nullptr : values.data());
        },
        std::move(callback));
  }

  RequestHandle<FeedShareResult> FeedShare(const FeedShareParams& post,
                                           Callback<FeedShareResult> callback = {}) {
    using detail::TextOrNull;
    return Submit<FeedShareResult>(
        [&post] {
          return zvk_FeedShare(TextOrNull(post.toId), TextOrNull(post.link),
                               TextOrNull(post.linkName), TextOrNull(post.linkCaption),
                               TextOrNull(post.linkDescription), TextOrNull(post.pictureLink),
                               TextOrNull(post.mediaSource));
        },
        std::move(callback));
  }

  // Buys the in-app product `productId`.
  RequestHandle<PurchaseResult> PurchaseIap(const std::string& productId,
                                            const PurchaseParams& params,
                                            Callback<PurchaseResult> callback = {}) {
    return Submit<PurchaseResult>(
        [&] {
          return zvk_PurchaseIAP(productId.c_str(), params.quantity, params.quantityMin,
                                 params.quantityMax, detail::TextOrNull(params.gameRequestId),
                                 detail::TextOrNull(params.pricepointId),
                                 detail::TextOrNull(params.testCurrency));
        },
        std::move(callback));
  }
  RequestHandle<PurchaseResult> PurchaseIap(const std::string& productId,
                                            Callback<PurchaseResult> callback = {}) {
    return PurchaseIap(productId, PurchaseParams(), std::move(callback));
  }

  // Buys the product at `productUrl`; otherwise as PurchaseIap.
  RequestHandle<PurchaseResult> PurchaseIapWithProductUrl(const std::string& productUrl,
                                                          const PurchaseParams& params,
                                                          Callback<PurchaseResult> callback = {}) {
    return Submit<PurchaseResult>(
        [&] {
          return zvk_PurchaseIAPWithProductURL(
              productUrl.c_str(), params.quantity, params.quantityMin, params.quantityMax,
              detail::TextOrNull(params.gameRequestId), detail::TextOrNull(params.pricepointId),
              detail::TextOrNull(params.testCurrency));
        },
        std::move(callback));
  }
  RequestHandle<PurchaseResult> PurchaseIapWithProductUrl(const std::string& productUrl,
                                                          Callback<PurchaseResult> callback = {}) {
    return PurchaseIapWithProductUrl(productUrl, PurchaseParams(), std::move(callback));
  }

  // Buys the premium offer.
  RequestHandle<PurchaseResult> PayPremium(Callback<PurchaseResult> callback = {}) {
    return Submit<PurchaseResult>([] { return zvk_PayPremium(); }, std::move(callback));
  }

  // Sends an app request to friends; the platform sends it.
  RequestHandle<AppRequestResult> AppRequest(const AppRequestParams& request,
                                             Callback<AppRequestResult> callback = {}) {
    return SubmitAppRequest(request, &zvk_AppRequest, std::move(callback));
  }

  // The same, asking the platform to let the game send it: Send on the
  // answer's value.
  RequestHandle<AppRequestResult> AppRequestWithPreSendCallback(
      const AppRequestParams& request, Callback<AppRequestResult> callback = {}) {
    return SubmitAppRequest(request, &zvk_AppRequestWithPreSendCallback, std::move(callback));
  }

  // Logs an analytics event with `parameters` (copied for the call). Events
  // have no answer, hence no callable.
  RequestHandle<void> LogAppEvent(const std::string& eventName,
                                  const FormData& parameters = FormData()) {
    const detail::NativeFormData native = detail::ToNative(parameters);
    return CountedEvent(zvk_LogAppEvent(eventName.c_str(), native.get()));
  }

  // The same with a value to sum (left out when 0).
  RequestHandle<void> LogAppEvent(const std::string& eventName, const FormData& parameters,
                                  float valueToSum) {
    const detail::NativeFormData native = detail::ToNative(parameters);
    return CountedEvent(zvk_LogAppEventWithValueToSum(eventName.c_str(), native.get(), valueToSum));
  }

  // Logs the event "zv_mobile_activate_app".
  RequestHandle<void> ActivateApp() noexcept { return CountedEvent(zvk_ActivateApp()); }

  // Fetches the user's access token of the sister platform Ember.
  RequestHandle<EmberTokenResult> FetchEmberAccessToken(Callback<EmberTokenResult> callback = {}) {
    return Submit<EmberTokenResult>([] { return zvk_FetchEmberAccessToken(); },
                                    std::move(callback));
  }

  // ---- Answers

  // Drops the callable of `request`, whose answer has not come: it will
  // never be called, and the answer is freed when it comes. False when the
  // request has no callable waiting (none given, already answered, already
  // cancelled).
  template <typename Result>
  bool Cancel(const RequestHandle<Result>& request) noexcept {
    return request.id() != 0 && dispatcher_->Cancel(request.id());
  }

  // Pops every message waiting and calls each answer's callable, in the
  // order the answers arrived; an answer without a callable is kept for
  // PopAnswer. Returns the number of callables called. What a callable
  // throws goes to the exception handler and the next answer follows. An
  // analytics event's answer is one empty entry in the library's queue;
  // RunCallbacks steps over one for each event sent through this Platform.
  std::size_t RunCallbacks() noexcept {
    try {
      return dispatcher_->RunCallbacks(CallbackExceptions::Report);
    } catch (...) {
      return 0;  // not reached: Report catches every callable's exception
    }
  }

  // The same; with CallbackExceptions::Rethrow the first exception that a
  // callable throws leaves RunCallbacks, and the answers not yet handed out
  // wait for the next call.
  std::size_t RunCallbacks(CallbackExceptions exceptions) {
    return dispatcher_->RunCallbacks(exceptions);
  }

  // The polling form: the oldest answer that has no callable, or none. The
  // answers it meets that do have a callable wait for the next
  // RunCallbacks.
  std::optional<Answer> PopAnswer() noexcept { return dispatcher_->PopAnswer(); }

 private:
  template <typename Result, typename Call>
  RequestHandle<Result> Submit(Call&& call, Callback<Result> callback) {
    return dispatcher_->Submit<Result>(std::forward<Call>(call), std::move(callback));
  }

  using AppRequestCall = zvkRequestId(ZVK_CALL*)(const char*, const char*, const char*, const char*,
                                                 const char*, const char*, int32_t, const char*,
                                                 const char*);

  RequestHandle<AppRequestResult> SubmitAppRequest(const AppRequestParams& r, AppRequestCall call,
                                                   Callback<AppRequestResult> callback) {
    using detail::TextOrNull;
    return Submit<AppRequestResult>(
        [&r, call] {
          return call(TextOrNull(r.message), TextOrNull(r.actionType), TextOrNull(r.objectId),
                      TextOrNull(r.to), TextOrNull(r.filters), TextOrNull(r.excludeIds),
                      r.maxRecipients, TextOrNull(r.data), TextOrNull(r.title));
        },
        std::move(callback));
  }

  RequestHandle<void> CountedEvent(RequestId id) noexcept {
    if (id != 0) dispatcher_->CountAppEvent();
    return RequestHandle<void>(id);
  }

  std::shared_ptr<detail::Dispatcher> dispatcher_;
};

}  // namespace zvk

#endif  // ZVK_PLATFORM_HPP
