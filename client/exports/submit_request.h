// The common submission step of every request export.
#pragma once

#include <utility>

#include "client/base/request_id.h"
#include "client/context/context.h"
#include "client/transport/request_documents.h"
#include "common/export_guard.h"

namespace ZVK::Platform {

// Wraps `document` in a NamedPipeRequest on the context's connection and
// delivery, hands it to the context's processor and returns its identifier.
zvkRequestId SubmitRequest(Context& context, RequestDocument document);

// What every request export does: builds its document with `build(context)`
// and submits it; 0 when nothing was submitted (before initialisation, or
// when building fails). Never throws.
template <typename Build>
zvkRequestId BuildAndSubmit(Build&& build) noexcept {
  return CallNoThrow(zvkRequestId{0}, [&] {
    Context& context = Context::Get();
    return SubmitRequest(context, std::forward<Build>(build)(context));
  });
}

}  // namespace ZVK::Platform
