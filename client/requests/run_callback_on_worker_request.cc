#include "client/requests/run_callback_on_worker_request.h"

#include "client/results/message.h"

namespace ZVK::Platform {

RunCallbackOnWorkerRequest::RunCallbackOnWorkerRequest(Result<std::string> result,
                                                       MessageCallback callback,
                                                       std::int32_t messageType,
                                                       zvkRequestId requestId)
    : value_(std::move(result.value)),
      callback_(std::move(callback)),
      messageType_(messageType),
      requestId_(requestId) {}

void RunCallbackOnWorkerRequest::Execute(Context* /*context*/, zvkRequestId /*requestId*/) {
  const char* answer = value_ ? value_->c_str() : "";
  callback_(CreateResultMessage(messageType_, answer, requestId_));
}

}  // namespace ZVK::Platform
