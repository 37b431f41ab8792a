// The delivery of answers: from the end of a pipe exchange to a message in
// the queue.
//
// HandOver runs on the worker that did the exchange, as its last step: it
// takes the answer's place in the message queue there, in the order the
// answers are read, and submits a RunCallbackOnWorkerRequest, so that the
// message is made on the next turn of a worker. Deliver, run by that request,
// reads the answer into its message, installs the active token when the
// message carries one, and fills the place. The records of several answers
// are made on several workers at once; the places keep their messages in the
// order the answers were read.
//
// Thread rule: every method may run on any worker, several at once; the
// objects it was given do their own locking.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/base/request_id.h"
#include "client/requests/message_queue.h"
#include "client/requests/result.h"

namespace ZVK::Platform {

struct AccessToken;
class ActiveAccessTokenSlot;
class RequestProcessor;

class AnswerDelivery {
 public:
  // The objects must outlive the delivery (the context owns them all).
  AnswerDelivery(RequestProcessor& processor, ActiveAccessTokenSlot& activeAccessToken,
                 MessageQueue& messageQueue);
  AnswerDelivery(const AnswerDelivery&) = delete;
  AnswerDelivery& operator=(const AnswerDelivery&) = delete;

  // Takes the next place in the queue for `result`, the outcome of the
  // exchange of request `requestId` of message type `messageType`, and
  // queues its delivery. REQUIRES: called as the answer is read, so that the
  // places follow the order of the answers.
  void HandOver(std::int32_t messageType, zvkRequestId requestId, Result<std::string> result);

  // Makes the message into `place`: from the answer, or, for a failed
  // exchange, one that reports the failure; none for a type without a record
  // (an analytics event's answer fills its place with one null entry). A
  // login answer with a token text becomes the active token (whatever
  // "Cancelled" and "Error" say) before its message is queued, unless a
  // later login's token is active already. A record reader's error passes
  // on: the place is then withdrawn and nothing is queued.
  void Deliver(std::int32_t messageType, zvkRequestId requestId, Result<std::string> result,
               MessageQueue::Place place);

 private:
  // A copy of the answered record's token as the active one.
  void SetActiveAccessToken(const AccessToken& answered, zvkRequestId login);

  RequestProcessor& processor_;
  ActiveAccessTokenSlot& activeAccessToken_;
  MessageQueue& messageQueue_;
};

}  // namespace ZVK::Platform
