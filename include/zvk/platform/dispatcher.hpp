// The layer's engine, behind Platform: reading popped messages into result
// values, and pairing each answer with the callable of its request.
//
// Part of zvk/platform.hpp (include that); nothing here is for games to
// call directly.
#ifndef ZVK_PLATFORM_DISPATCHER_HPP
#define ZVK_PLATFORM_DISPATCHER_HPP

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

// The kind of message that each result is read from.
template <typename Result>
struct KindOf;
template <>
struct KindOf<LoginResult> {
  static constexpr MessageType type = MessageType::AccessToken;
};
template <>
struct KindOf<FeedShareResult> {
  static constexpr MessageType type = MessageType::FeedShare;
};
template <>
struct KindOf<PurchaseResult> {
  static constexpr MessageType type = MessageType::Purchase;
};
template <>
struct KindOf<AppRequestResult> {
  static constexpr MessageType type = MessageType::AppRequest;
};
template <>
struct KindOf<EmberTokenResult> {
  static constexpr MessageType type = MessageType::EmberAccessToken;
};

// Turns a popped message into its result value, copying every field out.
// Throws std::bad_alloc only (the message is freed then too, by its owner).
struct AnswerReader {
  static void ReadBase(const void* record, RequestId requestId, ResultBase& result) {
    result.requestId = requestId;
    result.cancelled = zvk_Error_IsResponseCancelled(record);
    if (zvk_Error_IsResponseError(record)) {
      result.errorMessage =
          ReadText([&](char* b, std::size_t s) { return zvk_Error_GetErrorMessage(record, b, s); });
    }
  }

  static void ReadRecord(const zvkAccessToken* token, RequestId requestId, LoginResult& result) {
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
  }

  // One overload per kind; `message` is of that kind.
  static void ReadInto(OwnedMessage& message, Dispatcher&, RequestId id, LoginResult& result) {
    ReadRecord(zvk_Message_AccessToken(message.get()), id, result);
  }

  static void ReadInto(OwnedMessage& message, Dispatcher&, RequestId id, FeedShareResult& result) {
    const zvkFeedShare* share = zvk_Message_FeedShare(message.get());
    ReadBase(share, id, result);
    result.postId = zvk_FeedShare_GetPostID(share);
  }

  static void ReadInto(OwnedMessage& message, Dispatcher&, RequestId id, PurchaseResult& result) {
    const zvkPurchase* p = zvk_Message_Purchase(message.get());
    ReadBase(p, id, result);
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
  }

  static void ReadInto(OwnedMessage& message, Dispatcher& dispatcher, RequestId id,
                       AppRequestResult& result) {
    zvkAppRequest* request = zvk_Message_AppRequest(message.get());
    ReadBase(request, id, result);
    result.requestObjectId = ReadText(
        [&](char* b, std::size_t s) { return zvk_AppRequest_GetRequestObjectId(request, b, s); });
    result.to =
        ReadText([&](char* b, std::size_t s) { return zvk_AppRequest_GetTo(request, b, s); });
    // The value keeps the message: Send works on its record.
    result.message_ = std::shared_ptr<zvkMessage>(message.release(), MessageFreer());
    result.record_ = request;
    result.dispatcher_ = DispatcherOf(dispatcher);
  }

  static void ReadInto(OwnedMessage& message, Dispatcher&, RequestId id, EmberTokenResult& result) {
    const zvkEmberAccessToken* token = zvk_Message_EmberAccessToken(message.get());
    ReadBase(token, id, result);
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
  }

  // Reads `message` into `answer` as the kind the message is; false (and
  // `answer` untouched) for a kind this layer does not know.
  static bool Read(OwnedMessage& message, Dispatcher& dispatcher, RequestId id, Answer& answer) {
    switch (static_cast<MessageType>(zvk_Message_GetType(message.get()))) {
      case MessageType::AccessToken:
        return Emplace<LoginResult>(message, dispatcher, id, answer);
      case MessageType::FeedShare:
        return Emplace<FeedShareResult>(message, dispatcher, id, answer);
      case MessageType::Purchase:
        return Emplace<PurchaseResult>(message, dispatcher, id, answer);
      case MessageType::AppRequest:
        return Emplace<AppRequestResult>(message, dispatcher, id, answer);
      case MessageType::EmberAccessToken:
        return Emplace<EmberTokenResult>(message, dispatcher, id, answer);
      case MessageType::None:
        break;
    }
    return false;
  }

  template <typename Result>
  static bool Emplace(OwnedMessage& message, Dispatcher& dispatcher, RequestId id, Answer& answer) {
    Result result;
    ReadInto(message, dispatcher, id, result);
    answer = std::move(result);
    return true;
  }

  static std::weak_ptr<Dispatcher> DispatcherOf(Dispatcher& dispatcher);
};

// Pairs answers with callables. Owned by one Platform (and reached weakly
// by the AppRequestResults it made, for Send).
//
// Thread rule: Submit, Cancel and CountAppEvent may be called from any
// thread; RunCallbacks, PopAnswer and Close from one thread at a time (the
// game's frame loop). mutex_ guards callbacks_, closed_ and
// exceptionHandler_; it is held during a request's C call and while a
// popped answer's callable is looked up, never while a callable runs.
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
      // looks callables up under it, cannot meet the answer before its
      // callable.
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

  // Hands every answer waiting to its callable, in the order the answers
  // arrived: first those PopAnswer met, then every message the library
  // holds, one at a time (so a callable that throws with Rethrow leaves the
  // rest in the library for the next call).
  std::size_t RunCallbacks(CallbackExceptions exceptions) {
    if (running_) return 0;  // called from a callable: the outer call goes on
    running_ = true;
    struct Running {
      bool& flag;
      ~Running() { flag = false; }
    } running{running_};
    std::size_t called = 0;
    while (!stashed_.empty()) {
      Stashed entry = std::move(stashed_.front());
      stashed_.pop_front();
      Call(exceptions, called, [&] { return std::visit(Invoker{entry.answer}, entry.callback); });
    }
    std::size_t eventEntries = appEvents_.load(std::memory_order_relaxed);
    for (;;) {
      OwnedMessage message(zvk_PopMessage());
      if (message == nullptr) {
        if (!StepOverEventEntry(eventEntries)) break;
        continue;
      }
      const RequestId id = zvk_Message_GetRequestID(message.get());
      AnyCallback callback;
      const Pairing pairing = TakeCallback(id, callback);
      if (pairing == Pairing::kCancelled) continue;  // the message goes here
      if (pairing == Pairing::kNone) {
        Keep(message, id);
        continue;
      }
      Call(exceptions, called, [&] { return std::visit(Deliverer{*this, message, id}, callback); });
    }
    return called;
  }

  // The oldest answer without a callable. The answers met on the way that
  // have one wait (stashed_) for the next RunCallbacks. From inside a
  // callable only the answers kept already are given.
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
    stashed_.clear();
    kept_.clear();
  }

 private:
  friend struct AnswerReader;
  using Callbacks = std::unordered_map<RequestId, AnyCallback>;

  enum class Pairing { kNone, kCancelled, kCallable };

  // An answer that PopAnswer met, with its request's callable.
  struct Stashed {
    Answer answer;
    AnyCallback callback;
  };

  // Calls a stashed answer's callable.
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

  // Reads a popped message as the result its callable takes, then calls it.
  // Running out of memory while reading loses the answer (false); what the
  // callable throws goes on.
  struct Deliverer {
    Dispatcher& dispatcher;
    OwnedMessage& message;
    RequestId id;
    bool operator()(std::monostate&) const { return false; }
    template <typename Result>
    bool operator()(Callback<Result>& callback) const {
      if (zvk_Message_GetType(message.get()) != static_cast<zvkMessageType>(KindOf<Result>::type)) {
        return false;  // not the kind its request answers with
      }
      Result result;
      try {
        AnswerReader::ReadInto(message, dispatcher, id, result);
      } catch (...) {
        return false;  // std::bad_alloc: see above
      }
      callback(result);
      return true;
    }
  };

  // Runs `invoke` (true when a callable was called) as `exceptions` asks.
  template <typename Invoke>
  void Call(CallbackExceptions exceptions, std::size_t& called, Invoke&& invoke) {
    try {
      if (invoke()) ++called;
    } catch (...) {
      if (exceptions == CallbackExceptions::Rethrow) throw;
      Report(std::current_exception());
    }
  }

  // An empty pop ends a pass over the library's queue, unless it may be an
  // analytics event's answer: one empty pop per event sent is stepped over.
  // An event whose answer has not come yet makes one pop too many, which
  // only delays the answers behind its entry to the next call.
  bool StepOverEventEntry(std::size_t& eventEntries) noexcept {
    if (eventEntries == 0) return false;
    --eventEntries;
    appEvents_.fetch_sub(1, std::memory_order_relaxed);
    return true;
  }

  // Takes request `id`'s callable out of callbacks_ (a cancelled request's
  // entry goes too).
  Pairing TakeCallback(RequestId id, AnyCallback& callback) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = callbacks_.find(id);
    if (found == callbacks_.end()) return Pairing::kNone;
    const bool cancelled = std::holds_alternative<std::monostate>(found->second);
    callback = std::move(found->second);
    callbacks_.erase(found);
    return cancelled ? Pairing::kCancelled : Pairing::kCallable;
  }

  // Reads an answer that no callable waits for into kept_, for PopAnswer;
  // running out of memory loses it.
  void Keep(OwnedMessage& message, RequestId id) noexcept {
    try {
      Answer answer;
      if (AnswerReader::Read(message, *this, id, answer)) kept_.push_back(std::move(answer));
    } catch (...) {
      // std::bad_alloc: see above.
    }
  }

  // PopAnswer's pass over the library's queue: pops until it has kept an
  // answer, stashing those that have a callable.
  void Collect() noexcept {
    std::size_t eventEntries = appEvents_.load(std::memory_order_relaxed);
    while (kept_.empty()) {
      OwnedMessage message(zvk_PopMessage());
      if (message == nullptr) {
        if (!StepOverEventEntry(eventEntries)) return;
        continue;
      }
      const RequestId id = zvk_Message_GetRequestID(message.get());
      AnyCallback callback;
      const Pairing pairing = TakeCallback(id, callback);
      if (pairing == Pairing::kCancelled) continue;
      if (pairing == Pairing::kNone) {
        Keep(message, id);
        continue;
      }
      try {
        Stashed entry{Answer(), std::move(callback)};
        if (AnswerReader::Read(message, *this, id, entry.answer)) {
          stashed_.push_back(std::move(entry));
        }
      } catch (...) {
        // std::bad_alloc: the answer is lost.
      }
    }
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
  std::deque<Stashed> stashed_;  // met by PopAnswer, waiting for RunCallbacks
  std::deque<Answer> kept_;      // without a callable, waiting for PopAnswer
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
