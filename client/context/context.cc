#include "client/context/context.h"

#include <mutex>

#include "client/base/zvk_platform_exception.h"
#include "client/requests/active_access_token_slot.h"
#include "client/requests/answer_delivery.h"
#include "client/requests/message_queue.h"
#include "client/requests/thread_pool_request_processor.h"
#include "client/results/access_token.h"
#include "client/transport/named_pipe_connection.h"
#include "os/module_pin.h"

namespace ZVK::Platform {
namespace {

// The two process-wide statics of the context: the pointer, set once when the
// first context is complete and never cleared, and the mutex that serialises
// its creation. Both are constant-initialised, so they exist before any
// export can run.
std::atomic<Context*> g_context{nullptr};
std::mutex g_creationMutex;

}  // namespace

Context::Context(std::uint64_t appId, std::string pipeName, bool pipeNameOpenable)
    : activeAccessToken_(std::make_unique<ActiveAccessTokenSlot>()),
      appId_(appId),
      messageQueue_(std::make_unique<MessageQueue>()),
      requestProcessor_(std::make_unique<ThreadPoolRequestProcessor>(nextRequestId_)),
      answerDelivery_(std::make_unique<AnswerDelivery>(*requestProcessor_, *activeAccessToken_,
                                                       *messageQueue_)),
      pipeConnection_(std::make_unique<NamedPipeConnection>(std::move(pipeName), pipeNameOpenable)),
      nextRequestId_(1) {}

Context::~Context() = default;

std::shared_ptr<AccessToken> Context::GetActiveAccessToken() const {
  return activeAccessToken_->Get();
}

Context& Context::Get() {
  Context* context = g_context.load(std::memory_order_acquire);
  if (context == nullptr) {
    throw ZVKPlatformException("Context::Get: Called before context was initialized");
  }
  return *context;
}

bool Context::Exists() noexcept { return g_context.load(std::memory_order_acquire) != nullptr; }

Context& Context::Initialize(std::uint64_t appId, std::string pipeName, bool pipeNameOpenable) {
  std::lock_guard<std::mutex> lock(g_creationMutex);
  Context* existing = g_context.load(std::memory_order_acquire);
  if (existing != nullptr) return *existing;
  // If a member's construction throws, the language destroys the members
  // already built in reverse order; nothing is published then.
  Context* built = new Context(appId, std::move(pipeName), pipeNameOpenable);
  // The workers now run the library's code for the rest of the process: a
  // game that unloads the library must not pull it from under them.
  Os::PinThisModule();
  g_context.store(built, std::memory_order_release);
  return *built;
}

}  // namespace ZVK::Platform
