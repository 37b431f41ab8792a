// The layer's engine, behind Platform: reading popped messages into result
// values, and pairing each answer with the callable of its request.
//
// Part of zvk/platform.hpp (include that); nothing here is for games to
// call directly.
#ifndef ZVK_PLATFORM_DISPATCHER_HPP
#define ZVK_PLATFORM_DISPATCHER_HPP

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "client/zvk_platform.h"
#include "zvk/platform/names.hpp"
#include "zvk/platform/request_handle.hpp"
#include "zvk/platform/results.hpp"

namespace zvk {

// What RunCallbacks does with an exception that a callable throws.
enum class CallbackExceptions {
  // Catch it, hand it to the handler set with SetCallbackExceptionHandler
  // (if any) and go on with the next answer.
  Report,
  // Stop and let it propagate out of RunCallbacks; the answers not yet
  // handed out wait for the next call.
  Rethrow
};

namespace detail {

struct MessageFreer {
  void operator()(zvkMessage* message) const noexcept { zvk_FreeMessage(message); }
};
using OwnedMessage = std::unique_ptr<zvkMessage, MessageFreer>;

// A text through one of the library's accessors: the length first, then the
// text into a string of that length (the library writes the terminating
// zero into the string's own terminator).
template <typename Get>
std::string ReadText(Get&& get) {
  const std::size_t length = get(nullptr, 0);
  std::string text(length, '\0');
  if (length > 0) get(&text[0], length + 1);
  return text;
}

// Turns a popped message into its result value. Throws std::bad_alloc only
// (the message is freed then too).
struct AnswerReader {
  static void ReadBase(const void* record, RequestId requestId, ResultBase& result) {
    result.requestId = requestId;
    result.cancelled = zvk_Error_IsResponseCancelled(record);
    if (zvk_Error_IsResponseError(record)) {
      result.errorMessage =
          ReadText([&](char* b, std::size_t s) { return zvk_Error_GetErrorMessage(record, b, s); });
    }
  }

  static LoginResult ReadLogin(const zvkAccessToken* token, RequestId requestId) {
    LoginResult result;
    ReadBase(token, requestId, result);
    result.userId = zvk_AccessToken_GetUserID(token);
    result.token = ReadText(
        [&](char* b, std::size_t s) { return zvk_AccessToken_GetTokenString(token, b, s); });
    result.expirationTimestamp = zvk_AccessToken_GetExpirationTimestamp(token);
    const std::size_t count = zvk_AccessToken_GetPermissions(token, nullptr, 0);
    if (count > 0) {
      std::vector<zvkLoginScope> scopes(count);
      zvk_AccessToken_GetPermissions(token, scopes.data(), scopes.size());
      result.permissions.reserve(count);
      for (const zvkLoginScope scope : scopes) {
        result.permissions.push_back(static_cast<LoginScope>(scope));
      }
    }
    return result;
  }

  // Reads `message` into `answer`; false (and `answer` untouched) for a type
  // this layer does not know.
  static bool Read(OwnedMessage message, Dispatcher& dispatcher, Answer& answer) {
    zvkMessage* m = message.get();
    const RequestId id = zvk_Message_GetRequestID(m);
    switch (static_cast<MessageType>(zvk_Message_GetType(m))) {
      case MessageType::AccessToken:
        answer = ReadLogin(zvk_Message_AccessToken(m), id);
        return true;
      case MessageType::FeedShare: {
        const zvkFeedShare* share = zvk_Message_FeedShare(m);
        FeedShareResult& result = answer.emplace<FeedShareResult>();
        ReadBase(share, id, result);
        result.postId = zvk_FeedShare_GetPostID(share);
        return true;
      }
      case MessageType::Purchase:
        answer = ReadPurchase(zvk_Message_Purchase(m), id);
        return true;
      case MessageType::AppRequest: {
        zvkAppRequest* request = zvk_Message_AppRequest(m);
        AppRequestResult result;
        ReadBase(request, id, result);
        result.requestObjectId = ReadText([&](char* b, std::size_t s) {
          return zvk_AppRequest_GetRequestObjectId(request, b, s);
        });
        result.to =
            ReadText([&](char* b, std::size_t s) { return zvk_AppRequest_GetTo(request, b, s); });
        // The value keeps the message: Send works on its record.
        result.message_ = std::shared_ptr<zvkMessage>(message.release(), MessageFreer());
        result.record_ = request;
        result.dispatcher_ = DispatcherOf(dispatcher);
        answer = std::move(result);
        return true;
      }
      case MessageType::EmberAccessToken:
        answer = ReadEmberToken(zvk_Message_EmberAccessToken(m), id);
        return true;
      case MessageType::None:
        break;
    }
    return false;
  }

  static std::weak_ptr<Dispatcher> DispatcherOf(Dispatcher& dispatcher);

  static PurchaseResult ReadPurchase(const zvkPurchase* p, RequestId requestId) {
    PurchaseResult result;
    ReadBase(p, requestId, result);
    using Get = std::size_t (*)(const zvkPurchase*, char*, std::size_t);
    const auto text = [p](Get get) {
      return ReadText([&](char* b, std::size_t s) { return get(p, b, s); });
    };
    result.paymentId = text(zvk_Purchase_GetPaymentID);
    result.amount = zvk_Purchase_GetAmount(p);
    result.currency = text(zvk_Purchase_GetCurrency);
    result.purchaseTime = zvk_Purchase_GetPurchaseTime(p);
    result.productId = text(zvk_Purchase_GetProductId);
    result.purchaseToken = text(zvk_Purchase_GetPurchaseToken);
    result.quantity = zvk_Purchase_GetQuantity(p);
    result.gameRequestId = text(zvk_Purchase_GetRequestId);
    result.status = text(zvk_Purchase_GetStatus);
    result.signedRequest = text(zvk_Purchase_GetSignedRequest);
    result.purchaseErrorCode = zvk_Purchase_GetErrorCode(p);
    result.purchaseErrorMessage = text(zvk_Purchase_GetErrorMessage);
    return result;
  }

  static EmberTokenResult ReadEmberToken(const zvkEmberAccessToken* token, RequestId requestId) {
    EmberTokenResult result;
    ReadBase(token, requestId, result);
    result.token = ReadText(
        [&](char* b, std::size_t s) { return zvk_EmberAccessToken_GetTokenString(token, b, s); });
    const std::size_t count = zvk_EmberAccessToken_GetNumberOfAccounts(token);
    result.accounts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      EmberAccount account;
      account.type = static_cast<EmberAccountType>(zvk_EmberAccessToken_GetAccountType(token, i));
      account.id = ReadText([&](char* b, std::size_t s) {
        return zvk_EmberAccessToken_GetAccountID(token, i, b, s);
      });
      account.accessToken = ReadText([&](char* b, std::size_t s) {
        return zvk_EmberAccessToken_GetAccountAccessTokenString(token, i, b, s);
      });
      result.accounts.push_back(std::move(account));
    }
    return result;
  }
};

// Pairs answers with callables. Owned by one Platform (and reached weakly
// by the AppRequestResults it made, for Send).
//
// Thread rule: Submit, Cancel and CountAppEvent may be called from any
// thread; RunCallbacks, PopAnswer and Close from one thread at a time (the
// game's frame loop). mutex_ guards callbacks_, closed_ and
// exceptionHandler_; it is held during a request's C call and while the
// popped answers are paired, never while a callable runs.
class Dispatcher : public std::enable_shared_from_this<Dispatcher> {
 public:
  // A request's callable, or monostate once the request was cancelled.
  using AnyCallback = std::variant<std::monostate, Callback<LoginResult>, Callback<FeedShareResult>,
                                   Callback<PurchaseResult>, Callback<AppRequestResult>,
                                   Callback<EmberTokenResult>>;

  // Makes the request with `call` (a C request call returning its id) and
  // keeps `callback` for its answer. Throws std::bad_alloc only, and only
  // before `call` runs: then nothing was sent.
  template <typename Result, typename Call>
  RequestHandle<Result> Submit(Call&& call, Callback<Result> callback) {
    if (!callback) return RequestHandle<Result>(call());
    typename Callbacks::node_type unsent;  // destroyed after the lock, should the call send nothing
    RequestId id = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_) return RequestHandle<Result>(call());
      // The callable goes in first, under the reserved key 0 (no request
      // has that id), so that the only allocation comes before anything is
      // sent; the lock is held across the call, so that RunCallbacks, which
      // pairs answers under it, cannot see the answer before its callable.
      const auto reserved =
          callbacks_.try_emplace(0, std::in_place_type<Callback<Result>>, std::move(callback))
              .first;
      id = call();
      typename Callbacks::node_type node = callbacks_.extract(reserved);
      if (id != 0) {
        node.key() = id;
        callbacks_.insert(std::move(node));  // the node is made and the room is there
      } else {
        unsent = std::move(node);
      }
    }
    return RequestHandle<Result>(id);
  }

  // Drops the callable of request `id`; its answer is freed when it comes.
  // False when the request has no callable (never had one, already
  // answered, or already cancelled).
  bool Cancel(RequestId id) noexcept {
    AnyCallback dropped;  // destroyed after the lock
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto found = callbacks_.find(id);
      if (found == callbacks_.end() || std::holds_alternative<std::monostate>(found->second)) {
        return false;
      }
      dropped = std::exchange(found->second, AnyCallback());
    }
    return true;
  }

  // An analytics event was sent: its answer comes out of the library as one
  // empty pop, which RunCallbacks steps over.
  void CountAppEvent() noexcept { appEvents_.fetch_add(1, std::memory_order_relaxed); }

  std::size_t RunCallbacks(CallbackExceptions exceptions) {
    if (running_) return 0;  // called from a callable: the outer call goes on
    running_ = true;
    struct Running {
      bool& flag;
      ~Running() { flag = false; }
    } running{running_};
    Collect();
    std::size_t called = 0;
    // ready_ does not grow while callables run (PopAnswer then takes only
    // what kept_ holds), so an entry is used where it lies.
    while (next_ < ready_.size()) {
      Ready& entry = ready_[next_++];
      if (!entry.waiting) continue;
      entry.waiting = false;
      try {
        if (std::visit(Invoker{entry.answer}, entry.callback)) ++called;
      } catch (...) {
        if (exceptions == CallbackExceptions::Rethrow) throw;
        Report(std::current_exception());
      }
    }
    ready_.clear();  // frees the answers; keeps the room for the next call
    next_ = 0;
    return called;
  }

  std::optional<Answer> PopAnswer() noexcept {
    if (kept_.empty() && !running_) Collect();
    if (kept_.empty()) return std::nullopt;
    std::optional<Answer> answer(std::move(kept_.front()));
    kept_.pop_front();
    return answer;
  }

  void SetExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    exceptionHandler_.swap(handler);
  }

  // Drops every callable and every answer held; later requests keep none.
  void Close() noexcept {
    Callbacks callbacks;  // all destroyed after the lock
    std::function<void(std::exception_ptr)> handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      callbacks.swap(callbacks_);
      handler.swap(exceptionHandler_);
    }
    ready_.clear();
    next_ = 0;
    kept_.clear();
  }

 private:
  using Callbacks = std::unordered_map<RequestId, AnyCallback>;

  // A popped answer, with its request's callable once paired.
  struct Ready {
    Answer answer;
    AnyCallback callback;
    bool waiting = false;  // paired with a callable that has not been called
  };

  struct Invoker {
    const Answer& answer;
    bool operator()(std::monostate&) const { return false; }
    template <typename Result>
    bool operator()(Callback<Result>& callback) const {
      const Result* result = std::get_if<Result>(&answer);
      if (result == nullptr) return false;  // not the kind its request answers with
      callback(*result);
      return true;
    }
  };

  // Pops every message waiting, reads each into its value (freeing the
  // message) at the end of ready_ and pairs it: with its callable, dropped
  // for a cancelled request, else moved to kept_ for PopAnswer. An
  // allocation failure loses the answer in hand (its callable is never
  // called).
  void Collect() noexcept {
    if (next_ > 0) {  // what a stopped RunCallbacks handed out already
      ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(next_));
      next_ = 0;
    }
    const std::size_t first = ready_.size();
    try {
      // An empty pop ends the loop, unless it may be an analytics event's
      // answer: one empty pop per event sent is stepped over. An event whose
      // answer has not come yet makes one pop too many, which only delays
      // the answers behind its entry to the next call.
      std::size_t eventEntries = appEvents_.load(std::memory_order_relaxed);
      for (;;) {
        OwnedMessage message(zvk_PopMessage());
        if (message == nullptr) {
          if (eventEntries == 0) break;
          --eventEntries;
          appEvents_.fetch_sub(1, std::memory_order_relaxed);
          continue;
        }
        ready_.emplace_back();
        if (!AnswerReader::Read(std::move(message), *this, ready_.back().answer)) {
          ready_.pop_back();
        }
      }
    } catch (...) {
      // std::bad_alloc: see above.
    }
    try {
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::size_t i = first; i < ready_.size(); ++i) {
        Ready& entry = ready_[i];
        const auto found = callbacks_.find(BaseOf(entry.answer).requestId);
        if (found == callbacks_.end()) {
          kept_.push_back(std::move(entry.answer));
          continue;
        }
        if (!std::holds_alternative<std::monostate>(found->second)) {
          entry.callback = std::move(found->second);
          entry.waiting = true;
        }
        callbacks_.erase(found);
      }
    } catch (...) {
      // std::bad_alloc: see above.
    }
    // Only the paired entries stay; a cancelled request's answer is freed
    // here.
    ready_.erase(std::remove_if(ready_.begin() + static_cast<std::ptrdiff_t>(first), ready_.end(),
                                [](const Ready& entry) { return !entry.waiting; }),
                 ready_.end());
  }

  void Report(std::exception_ptr exception) noexcept {
    try {
      std::function<void(std::exception_ptr)> handler;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        handler = exceptionHandler_;
      }
      if (handler) handler(exception);
    } catch (...) {
      // A throwing handler is not asked again for its own exception.
    }
  }

  std::mutex mutex_;
  Callbacks callbacks_;                                       // guarded by mutex_
  bool closed_ = false;                                       // guarded by mutex_
  std::function<void(std::exception_ptr)> exceptionHandler_;  // guarded by mutex_
  std::atomic<std::size_t> appEvents_{0};  // events whose empty pop was not seen yet

  // The polling thread's own.
  std::vector<Ready> ready_;  // popped answers; those from next_ on are not handed out yet
  std::size_t next_ = 0;
  std::deque<Answer> kept_;
  bool running_ = false;
};

inline std::weak_ptr<Dispatcher> AnswerReader::DispatcherOf(Dispatcher& dispatcher) {
  return dispatcher.weak_from_this();
}

}  // namespace detail

inline RequestHandle<AppRequestResult> AppRequestResult::Send(
    Callback<AppRequestResult> callback) const {
  if (record_ == nullptr) return RequestHandle<AppRequestResult>();
  zvkAppRequest* const record = record_;
  const auto send = [record] { return zvk_AppRequest_Send(record); };
  if (const std::shared_ptr<detail::Dispatcher> dispatcher = dispatcher_.lock()) {
    return dispatcher->Submit<AppRequestResult>(send, std::move(callback));
  }
  return RequestHandle<AppRequestResult>(send());
}

}  // namespace zvk

#endif  // ZVK_PLATFORM_DISPATCHER_HPP
