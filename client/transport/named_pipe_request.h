// A request document on its way to the platform host, with the message type
// that its answer will become.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/requests/request.h"

namespace ZVK::Platform {

class NamedPipeRequest : public Request {
 public:
  NamedPipeRequest(std::int32_t messageType, std::string requestText)
      : messageType_(messageType), requestText_(std::move(requestText)) {}

  // Runs the whole exchange on the calling worker, then hands the answer to
  // the processor as a RunCallbackOnWorkerRequest (so another turn of a
  // worker makes and delivers the message). Throws the exchange's failures:
  // the game then receives no message for `requestId`.
  void Execute(Context* context, zvkRequestId requestId) override;

  std::int32_t messageType() const { return messageType_; }
  const std::string& requestText() const { return requestText_; }

 private:
  const std::int32_t messageType_;  // never on the wire
  const std::string requestText_;
};

// A NamedPipeRequest for `text`, ready for SubmitRequest.
std::unique_ptr<Request> MakeNamedPipeRequest(std::int32_t messageType, std::string text);

}  // namespace ZVK::Platform
