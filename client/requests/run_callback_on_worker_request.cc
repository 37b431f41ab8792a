/*
 * Moves the stored result into the callback, so Execute works once.
 */
#include "client/requests/run_callback_on_worker_request.h"

namespace ZVK::Platform {

void RunCallbackOnWorkerRequest::Execute(zvkRequestId /*requestId*/) {
  callback_(std::move(result_));
}

}  // namespace ZVK::Platform
