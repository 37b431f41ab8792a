/*
 * Runs one request document through the pipe connection, or fails it unsent when it was refused,
 * and passes the outcome to the delivery, which is skipped for failures the game is not to hear
 * about.
 */
#include "client/transport/named_pipe_request.h"

#include "client/base/enumeration_names.h"
#include "client/requests/answer_delivery.h"
#include "client/transport/named_pipe_connection.h"
#include "client/transport/transport_options.h"

namespace ZVK::Platform {

void NamedPipeRequest::Execute(zvkRequestId requestId) {
  Result<std::string> result = refused_ ? Result<std::string>{nullptr, kRefusedRequestText}
                                        : connection_.Exchange(requestText_);
  // Without the game's consent a failed exchange gives no message, and an
  // analytics event never gives one.
  if (!result.value && (!TransportErrorMessages() || !IsMessageType(messageType_))) return;
  // The result may still be a failure here, holding no value but the failure's text.
  delivery_.HandOver(messageType_, requestId, std::move(result));
}

std::unique_ptr<Request> MakeNamedPipeRequest(RequestDocument document,
                                              NamedPipeConnection& connection,
                                              AnswerDelivery& delivery) {
  return std::make_unique<NamedPipeRequest>(std::move(document), connection, delivery);
}

}  // namespace ZVK::Platform
