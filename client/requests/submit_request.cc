/*
 * Hands the request, with its ownership, to the current context's processor and returns its
 * identifier.
 */
#include "client/requests/submit_request.h"

#include "client/context/context.h"

namespace ZVK::Platform {

zvkRequestId SubmitRequest(std::unique_ptr<Request> request) {
  Context& context = Context::Get();
  return context.requestProcessor().Submit(&context, std::move(request));
}

}  // namespace ZVK::Platform
