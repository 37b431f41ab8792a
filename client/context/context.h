// The client library's one process-wide state object.
//
// Lifetime: built once by Initialize, published through an atomic pointer,
// and never destroyed: it, its worker threads and its pipe stream live until
// the process ends, because the library has no shutdown operation and a game
// may call into it from any thread up to its very end.
//
// Thread rule: Get and Exists may be called from any thread without a lock.
// The members do their own locking, as their headers say.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "client/requests/active_access_token_slot.h"
#include "client/requests/message_queue.h"
#include "client/requests/request_processor.h"
#include "client/transport/named_pipe_connection.h"

namespace ZVK::Platform {

class Context {
 public:
  // The context; throws ZVKPlatformException
  // ("Context::Get: Called before context was initialized") when none exists.
  static Context& Get();

  // True when the context exists. Never throws.
  static bool Exists() noexcept;

  // Returns the context, building it first when none exists; an existing
  // context is returned unchanged and the arguments are dropped. Serialised
  // by the creation mutex. When building fails, the members already built are
  // destroyed in reverse order, no context is published, and the failure is
  // thrown on.
  // REQUIRES: appId != 0 and !pipeName.empty().
  static Context& Initialize(std::uint64_t appId, std::string pipeName);

  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  std::uint64_t appId() const { return appId_; }
  ActiveAccessTokenSlot& activeAccessToken() { return *activeAccessToken_; }
  MessageQueue& messageQueue() { return *messageQueue_; }
  RequestProcessor& requestProcessor() { return *requestProcessor_; }
  NamedPipeConnection& pipeConnection() { return *pipeConnection_; }
  std::atomic<std::uint64_t>& nextRequestId() { return nextRequestId_; }

  // The active access token: replaced by each login answer that carries a
  // token, never emptied.
  void SetActiveAccessToken(std::shared_ptr<AccessToken> token);
  std::shared_ptr<AccessToken> GetActiveAccessToken() const;

  // Appends `message` (null too) to the message queue; ownership passes.
  void DeliverMessage(std::unique_ptr<zvkMessage> message);

 private:
  Context(std::uint64_t appId, std::string pipeName);
  ~Context();

  // Members in the order they are built.
  std::unique_ptr<ActiveAccessTokenSlot> activeAccessToken_;
  std::uint64_t appId_;
  std::unique_ptr<MessageQueue> messageQueue_;
  std::unique_ptr<RequestProcessor> requestProcessor_;
  std::unique_ptr<NamedPipeConnection> pipeConnection_;
  std::atomic<std::uint64_t> nextRequestId_;
};

}  // namespace ZVK::Platform
