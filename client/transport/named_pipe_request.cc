#include "client/transport/named_pipe_request.h"

#include "client/context/context.h"
#include "client/requests/run_callback_on_worker_request.h"
#include "client/results/message.h"

namespace ZVK::Platform {

void NamedPipeRequest::Execute(Context* context, zvkRequestId requestId) {
  MessageCallback deliver = [context](std::unique_ptr<zvkMessage> message) {
    context->DeliverMessage(std::move(message));
  };
  ResultCallback handOver = [deliver, this, requestId, context](Result<std::string> result) {
    context->requestProcessor().Submit(
        context, std::make_unique<RunCallbackOnWorkerRequest>(std::move(result), deliver,
                                                              messageType_, requestId));
  };
  context->pipeConnection().Exchange(requestText_, handOver);
}

std::unique_ptr<Request> MakeNamedPipeRequest(std::int32_t messageType, std::string text) {
  return std::make_unique<NamedPipeRequest>(messageType, std::move(text));
}

}  // namespace ZVK::Platform
