// The request that runs a result callback on a worker thread (the class is
// named after its mechanism on purpose: keep the name), so that the
// worker that did the pipe exchange only reads, and the answer is turned into
// a message on another turn of a worker.
#pragma once

#include <string>

#include "client/requests/request.h"
#include "client/requests/result.h"

namespace ZVK::Platform {

class RunCallbackOnWorkerRequest : public Request {
 public:
  RunCallbackOnWorkerRequest(Result<std::string> result, ResultCallback callback)
      : result_(std::move(result)), callback_(std::move(callback)) {}

  // Hands the result to the callback. What the callback throws passes on.
  // The identifier of this request itself is not used.
  void Execute(zvkRequestId requestId) override;

 private:
  Result<std::string> result_;
  ResultCallback callback_;
};

}  // namespace ZVK::Platform
