// The common submission step of every request export.
#pragma once

#include <memory>

#include "client/requests/request.h"

namespace ZVK::Platform {

// Hands `request` to the context's processor and returns its identifier.
// Throws ZVKPlatformException before initialisation; the request is then
// destroyed and nothing is queued.
zvkRequestId SubmitRequest(std::unique_ptr<Request> request);

}  // namespace ZVK::Platform
