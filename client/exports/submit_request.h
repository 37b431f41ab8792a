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
// A refused document (a text holds markup) is submitted too, so that it
// fails as a failed exchange does, and one log line names `exportName` and
// the argument.
zvkRequestId SubmitRequest(Context& context, const char* exportName, RequestDocument document);

// What every request export does: builds its document with `build(context)`
// and submits it; 0 when nothing was submitted (before initialisation, or
// when building fails). Never throws.
template <typename Build>
zvkRequestId BuildAndSubmit(const char* exportName, Build&& build) noexcept {
  return CallNoThrow(zvkRequestId{0}, [&] {
    Context& context = Context::Get();
    return SubmitRequest(context, exportName, std::forward<Build>(build)(context));
  });
}

}  // namespace ZVK::Platform
