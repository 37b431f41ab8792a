/*
 * Logs a refusal, if there is one, then turns the document into a pipe request and passes it to
 * the context's processor.
 */
#include "client/exports/submit_request.h"

#include "client/base/platform_log.h"
#include "client/requests/request_processor.h"
#include "client/transport/named_pipe_request.h"

namespace ZVK::Platform {

zvkRequestId SubmitRequest(Context& context, const char* exportName, RequestDocument document) {
  // This comes before the move below, which takes refusedArgument with it.
  if (document.refused()) {
    PlatformLog(0, __FILE__,
                "%s: the text %s holds \"<\" followed by a letter, \"_\", \"/\", \"!\" or \"?\", "
                "which the platform would read as a tag; the request is not sent",
                exportName, document.refusedArgument.c_str());
  }
  return context.requestProcessor().Submit(MakeNamedPipeRequest(
      std::move(document), context.pipeConnection(), context.answerDelivery()));
}

}  // namespace ZVK::Platform
