#include "client/requests/answer_delivery.h"

#include "client/base/enumeration_names.h"
#include "client/requests/active_access_token_slot.h"
#include "client/requests/request_processor.h"
#include "client/requests/run_callback_on_worker_request.h"
#include "client/results/access_token.h"
#include "client/results/message.h"

namespace ZVK::Platform {

AnswerDelivery::AnswerDelivery(RequestProcessor& processor,
                               ActiveAccessTokenSlot& activeAccessToken, MessageQueue& messageQueue)
    : processor_(processor), activeAccessToken_(activeAccessToken), messageQueue_(messageQueue) {}

void AnswerDelivery::HandOver(std::int32_t messageType, zvkRequestId requestId,
                              Result<std::string> result) {
  // Shared because the callback must be copyable; the delivery request that
  // holds it is its only owner, so the place is withdrawn with that request
  // when it ends without filling it (or is discarded without running).
  auto place = std::make_shared<MessageQueue::Place>(messageQueue_.Reserve());
  processor_.Submit(std::make_unique<RunCallbackOnWorkerRequest>(
      std::move(result), [this, messageType, requestId, place](Result<std::string> handed) {
        Deliver(messageType, requestId, std::move(handed), std::move(*place));
      }));
}

void AnswerDelivery::Deliver(std::int32_t messageType, zvkRequestId requestId,
                             Result<std::string> result, MessageQueue::Place place) {
  if (!result.value) {
    place.Fill(CreateFailureMessage(messageType, result.failure, requestId));
    return;
  }
  std::unique_ptr<zvkMessage> message =
      CreateResultMessage(messageType, result.value->c_str(), requestId);
  if (message != nullptr && messageType == MessageTypes::kAccessToken) {
    SetActiveAccessToken(*message->GetAccessTokenData(), requestId);
  }
  place.Fill(std::move(message));
}

void AnswerDelivery::SetActiveAccessToken(const AccessToken& answered, zvkRequestId login) {
  if (answered.tokenString.empty()) return;
  // A copy: the message's own record goes with the message.
  auto active = std::make_shared<AccessToken>();
  active->userId = answered.userId;
  active->tokenString = answered.tokenString;
  active->permissions = answered.permissions;
  active->expirationTimestamp = answered.expirationTimestamp;
  activeAccessToken_.Set(std::move(active), login);
}

}  // namespace ZVK::Platform
