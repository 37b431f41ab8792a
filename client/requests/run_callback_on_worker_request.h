// The request that turns an answer into a message on a worker thread and
// hands it to the message callback, so that the thread that did the pipe
// exchange only reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/requests/request.h"
#include "client/requests/result.h"

namespace ZVK::Platform {

class RunCallbackOnWorkerRequest : public Request {
 public:
  // `messageType` and `requestId` are those of the answered request.
  RunCallbackOnWorkerRequest(Result<std::string> result, MessageCallback callback,
                             std::int32_t messageType, zvkRequestId requestId);

  // Makes the message (none for a type without one) and hands it to the
  // callback, null included. A failed exchange's result becomes a message
  // that reports the failure. A record reader's error passes on: then nothing
  // is delivered for this answer. The arguments are not used.
  void Execute(Context* context, zvkRequestId requestId) override;

 private:
  std::unique_ptr<std::string> value_;
  std::string failure_;
  MessageCallback callback_;
  std::int32_t messageType_;
  zvkRequestId requestId_;
};

}  // namespace ZVK::Platform
