#include "client/requests/run_callback_on_worker_request.h"

#include "client/results/message.h"

namespace ZVK::Platform {

RunCallbackOnWorkerRequest::RunCallbackOnWorkerRequest(Result<std::string> result,
                                                       MessageCallback callback,
                                                       std::int32_t messageType,
                                                       zvkRequestId requestId)
    : value_(std::move(result.value)),
      failure_(std::move(result.failure)),
      callback_(std::move(callback)),
      messageType_(messageType),
      requestId_(requestId) {}

void RunCallbackOnWorkerRequest::Execute(Context* /*context*/, zvkRequestId /*requestId*/) {
  if (!value_) {
    callback_(CreateFailureMessage(messageType_, failure_, requestId_));
    return;
  }
  callback_(CreateResultMessage(messageType_, value_->c_str(), requestId_));
}

}  // namespace ZVK::Platform
