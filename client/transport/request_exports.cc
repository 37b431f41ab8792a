// The request exports: each builds its document, submits it and returns the
// request's identifier, or 0 when nothing could be submitted (before
// initialisation).
#include <vector>

#include "client/context/context.h"
#include "client/context/export_guard.h"
#include "client/requests/submit_request.h"
#include "client/transport/request_documents.h"
#include "client/zvk_platform.h"

using namespace ZVK::Platform;

namespace {

constexpr zvkRequestId kNothingSubmitted = 0;
constexpr zvkLoginScope kPublicProfile = 0;

}  // namespace

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_Login(void) {
  return CallNoThrow(kNothingSubmitted, [] {
    return SubmitRequest(BuildLoginRequest({kPublicProfile}));
  });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_Login_WithScopes(uint32_t count,
                                                                const zvkLoginScope* scopes) {
  return CallNoThrow(kNothingSubmitted, [&] {
    std::vector<std::int32_t> list;
    if (scopes != nullptr) list.assign(scopes, scopes + count);
    return SubmitRequest(BuildLoginRequest(list));
  });
}

extern "C" ZVK_EXPORT bool ZVK_CALL zvk_IsLoggedIn(void) {
  return CallNoThrow(false, [] { return Context::Get().GetActiveAccessToken() != nullptr; });
}
