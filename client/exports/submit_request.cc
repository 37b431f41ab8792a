#include "client/exports/submit_request.h"

#include "client/requests/request_processor.h"
#include "client/transport/named_pipe_request.h"

namespace ZVK::Platform {

zvkRequestId SubmitRequest(Context& context, RequestDocument document) {
  return context.requestProcessor().Submit(MakeNamedPipeRequest(
      std::move(document), context.pipeConnection(), context.answerDelivery()));
}

}  // namespace ZVK::Platform
