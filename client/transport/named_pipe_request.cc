#include "client/transport/named_pipe_request.h"

#include <exception>
#include <string>

#include "client/context/context.h"
#include "client/context/enumeration_names.h"
#include "client/requests/run_callback_on_worker_request.h"
#include "client/results/message.h"
#include "client/transport/transport_options.h"

namespace ZVK::Platform {
namespace {

// The text of what a failed exchange threw: the pipe layer throws plain
// texts; anything else gets a general text.
std::string FailureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const char* text) {
    return text != nullptr ? text : "The request failed.";
  } catch (const std::string& text) {
    return text;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "The request failed.";
  }
}

}  // namespace

void NamedPipeRequest::Execute(Context* context, zvkRequestId requestId) {
  MessageCallback deliver = [context](std::unique_ptr<zvkMessage> message) {
    context->DeliverMessage(std::move(message));
  };
  ResultCallback handOver = [deliver, this, requestId, context](Result<std::string> result) {
    context->requestProcessor().Submit(
        context, std::make_unique<RunCallbackOnWorkerRequest>(std::move(result), deliver,
                                                              messageType_, requestId));
  };
  try {
    context->pipeConnection().Exchange(requestText_, handOver);
  } catch (...) {
    // Without the game's consent a failed exchange gives no message, and an
    // analytics event never gives one.
    if (!TransportErrorMessages() || !IsMessageType(messageType_)) throw;
    handOver(Result<std::string>{nullptr, FailureText(std::current_exception())});
  }
}

std::unique_ptr<Request> MakeNamedPipeRequest(std::int32_t messageType, std::string text) {
  return std::make_unique<NamedPipeRequest>(messageType, std::move(text));
}

}  // namespace ZVK::Platform
