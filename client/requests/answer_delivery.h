// The delivery of answers: from the end of a pipe exchange to a message in
// the queue.
//
// HandOver runs on the worker that did the exchange, as its last step: it
// submits a RunCallbackOnWorkerRequest, so that the message is made on the
// next turn of a worker. Deliver, run by that request, reads the answer into
// its message, installs the active token when the message carries one, and
// hands the message to the message callback (the queue).
//
// Thread rule: every method may run on any worker, several at once; the
// objects it was given do their own locking.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/base/request_id.h"
#include "client/requests/result.h"

namespace ZVK::Platform {

struct AccessToken;
class ActiveAccessTokenSlot;
class RequestProcessor;

class AnswerDelivery {
 public:
  // The objects must outlive the delivery (the context owns them all).
  AnswerDelivery(RequestProcessor& processor, ActiveAccessTokenSlot& activeAccessToken,
                 MessageCallback deliverMessage);
  AnswerDelivery(const AnswerDelivery&) = delete;
  AnswerDelivery& operator=(const AnswerDelivery&) = delete;

  // Queues the delivery of `result`, the outcome of the exchange of request
  // `requestId` of message type `messageType`.
  void HandOver(std::int32_t messageType, zvkRequestId requestId, Result<std::string> result);

  // Makes the message: from the answer, or, for a failed exchange, one that
  // reports the failure; none for a type without a record (an analytics
  // event's answer queues one null entry). A login answer with a token text
  // replaces the active token (whatever "Cancelled" and "Error" say) before
  // its message is queued. A record reader's error passes on: nothing is
  // queued then.
  void Deliver(std::int32_t messageType, zvkRequestId requestId, Result<std::string> result);

 private:
  // Both steps were the context's in earlier versions and keep their names.
  void SetActiveAccessToken(const AccessToken& answered);
  void DeliverMessage(std::unique_ptr<zvkMessage> message);

  RequestProcessor& processor_;
  ActiveAccessTokenSlot& activeAccessToken_;
  MessageCallback deliverMessage_;
};

}  // namespace ZVK::Platform
