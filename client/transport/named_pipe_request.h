// A request document on its way to the platform host, with the message type
// that its answer will become.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/requests/request.h"
#include "client/transport/request_documents.h"

namespace ZVK::Platform {

class AnswerDelivery;
class NamedPipeConnection;

class NamedPipeRequest : public Request {
 public:
  // `connection` and `delivery` must outlive the request (the context owns
  // them).
  NamedPipeRequest(RequestDocument document, NamedPipeConnection& connection,
                   AnswerDelivery& delivery)
      : messageType_(document.messageType),
        requestText_(std::move(document.text)),
        refused_(document.refused()),
        connection_(connection),
        delivery_(delivery) {}

  // Runs the whole exchange on the calling worker, then hands the outcome to
  // the delivery (so another turn of a worker makes and queues the message).
  // A refused document (request_documents.h) is never written: it fails as
  // a failed exchange does, with kRefusedRequestText. A failed exchange is
  // handed over only when the game turned transport error messages on and
  // the type has a message; otherwise the game receives nothing for
  // `requestId`.
  void Execute(zvkRequestId requestId) override;

  // Exchanges run one at a time, so at most one worker waits for the pipe
  // and the others stay free to deliver answers already read.
  bool RunsOneAtATime() const override { return true; }

 private:
  const std::int32_t messageType_;  // never on the wire
  const std::string requestText_;
  const bool refused_;
  NamedPipeConnection& connection_;
  AnswerDelivery& delivery_;
};

// A NamedPipeRequest for `document`, ready for submission.
std::unique_ptr<Request> MakeNamedPipeRequest(RequestDocument document,
                                              NamedPipeConnection& connection,
                                              AnswerDelivery& delivery);

}  // namespace ZVK::Platform
