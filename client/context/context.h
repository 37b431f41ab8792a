// The client library's one process-wide state object and the composition
// root: it builds the engine's objects, wires them together, and owns them.
//
// Lifetime: built once by Initialize, published through an atomic pointer,
// and never destroyed: it, its worker threads and its pipe stream live until
// the process ends, because the library has no shutdown operation and a game
// may call into it from any thread up to its very end.
//
// Thread rule: Get and Exists may be called from any thread without a lock.
// The members do their own locking, as their headers say.
//
// Only the export layer reaches the context (through Get); everything below
// it is given the objects it works with.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace ZVK::Platform {

struct AccessToken;
class ActiveAccessTokenSlot;
class AnswerDelivery;
class MessageQueue;
class NamedPipeConnection;
class RequestProcessor;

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
  // `pipeName` is UTF-8; `pipeNameOpenable` false makes a connection that
  // never connects (the command line's name could not be carried exactly).
  // REQUIRES: appId != 0 and !pipeName.empty().
  static Context& Initialize(std::uint64_t appId, std::string pipeName,
                             bool pipeNameOpenable = true);

  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  std::uint64_t appId() const { return appId_; }
  ActiveAccessTokenSlot& activeAccessToken() { return *activeAccessToken_; }
  MessageQueue& messageQueue() { return *messageQueue_; }
  RequestProcessor& requestProcessor() { return *requestProcessor_; }
  AnswerDelivery& answerDelivery() { return *answerDelivery_; }
  NamedPipeConnection& pipeConnection() { return *pipeConnection_; }

  // The active access token: replaced by each login answer that carries a
  // token (the answer delivery installs it), never emptied.
  std::shared_ptr<AccessToken> GetActiveAccessToken() const;

 private:
  Context(std::uint64_t appId, std::string pipeName, bool pipeNameOpenable);
  // Never runs: a published context lives until the process ends, and a
  // construction that fails part-way destroys only the members built so far
  // (the language does that; a class's destructor does not run for an object
  // whose constructor threw). Private, so that nothing deletes the context.
  ~Context();

  // Members in the order they are built. The processor is given the counter,
  // which is built after it: its workers touch the counter only through
  // Submit, and nothing can submit before the context is published.
  std::unique_ptr<ActiveAccessTokenSlot> activeAccessToken_;
  std::uint64_t appId_;
  std::unique_ptr<MessageQueue> messageQueue_;
  std::unique_ptr<RequestProcessor> requestProcessor_;
  std::unique_ptr<AnswerDelivery> answerDelivery_;
  std::unique_ptr<NamedPipeConnection> pipeConnection_;
  std::atomic<std::uint64_t> nextRequestId_;
};

}  // namespace ZVK::Platform
