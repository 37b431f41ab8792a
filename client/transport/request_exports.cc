// The request exports: each builds its document, submits it and returns the
// request's identifier, or 0 when nothing could be submitted (before
// initialisation).
#include <optional>
#include <vector>

#include "client/context/context.h"
#include "client/requests/submit_request.h"
#include "client/results/form_data.h"
#include "client/transport/request_documents.h"
#include "client/transport/transport_options.h"
#include "client/zvk_platform.h"
#include "common/export_guard.h"

using namespace ZVK::Platform;

namespace {

// Also the fallback that CallNoThrow returns when building or submitting throws.
constexpr zvkRequestId kNothingSubmitted = 0;
constexpr zvkLoginScope kPublicProfile = 0;
constexpr char kActivateAppEvent[] = "zv_mobile_activate_app";

// Builds with `build` and submits; 0 when either throws.
template <typename Build>
zvkRequestId Submit(Build&& build) noexcept {
  // build() runs inside the guard, so a failed allocation in a builder ends as 0 too, instead of
  // crossing the C boundary. It also runs on the calling thread before SubmitRequest is entered,
  // which is why the exports below can capture their arguments by reference: the builder copies
  // the texts into the document first.
  return ZVK::CallNoThrow(kNothingSubmitted, [&] { return SubmitRequest(build()); });
}

// The C handle is an opaque name for a FormData, so only the pointer's type changes. Null stays
// null, which BuildAppEventRequest takes as no parameters.
const FormData* Unwrap(const zvkFormData* handle) {
  return reinterpret_cast<const FormData*>(handle);
}

}  // namespace

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_Login(void) {
  return Submit([] { return BuildLoginRequest({kPublicProfile}); });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_Login_WithScopes(uint32_t count,
                                                                 const zvkLoginScope* scopes) {
  return Submit([&] {
    std::vector<std::int32_t> list;
    // `scopes` must point to at least `count` entries, which are copied. With null the count is
    // ignored and the list stays empty, so the login is still submitted, with an empty
    // "Permissions".
    if (scopes != nullptr) list.assign(scopes, scopes + count);
    return BuildLoginRequest(list);
  });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL
zvk_FeedShare(const char* toId, const char* link, const char* linkName, const char* linkCaption,
              const char* linkDescription, const char* pictureLink, const char* mediaSource) {
  return Submit([&] {
    return BuildFeedShareRequest(toId, link, linkName, linkCaption, linkDescription, pictureLink,
                                 mediaSource);
  });
}

// The product travels as "ProductId" with the action "purchaseiap".
extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL
zvk_PurchaseIAP(const char* productId, int32_t quantity, int32_t quantityMin, int32_t quantityMax,
                const char* requestId, const char* pricepointId, const char* testCurrency) {
  return Submit([&] {
    return BuildPayRequest(PayAction::kPurchaseIap, productId, quantity, quantityMin, quantityMax,
                           requestId, pricepointId, testCurrency);
  });
}

// Differs from zvk_PurchaseIAP only in the action, which makes the builder write the product as
// "Product".
extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_PurchaseIAPWithProductURL(
    const char* productUrl, int32_t quantity, int32_t quantityMin, int32_t quantityMax,
    const char* requestId, const char* pricepointId, const char* testCurrency) {
  return Submit([&] {
    return BuildPayRequest(PayAction::kPurchaseItem, productUrl, quantity, quantityMin, quantityMax,
                           requestId, pricepointId, testCurrency);
  });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_PayPremium(void) {
  return Submit([] { return BuildPayPremiumRequest(); });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL
zvk_AppRequest(const char* message, const char* actionType, const char* objectId, const char* to,
               const char* filters, const char* excludeIds, int32_t maxRecipients, const char* data,
               const char* title) {
  // The closing false is written as "PreSendCallback" 0; apart from it the document equals that of
  // zvk_AppRequestWithPreSendCallback.
  return Submit([&] {
    return BuildAppRequestRequest(message, actionType, objectId, to, filters, excludeIds,
                                  maxRecipients, data, title, false);
  });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL
zvk_AppRequestWithPreSendCallback(const char* message, const char* actionType, const char* objectId,
                                  const char* to, const char* filters, const char* excludeIds,
                                  int32_t maxRecipients, const char* data, const char* title) {
  return Submit([&] {
    return BuildAppRequestRequest(message, actionType, objectId, to, filters, excludeIds,
                                  maxRecipients, data, title, true);
  });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_LogAppEvent(const char* eventName,
                                                            const zvkFormData* formData) {
  // nullopt leaves "ValueToSum" out.
  return Submit([&] { return BuildAppEventRequest(eventName, Unwrap(formData), std::nullopt); });
}

// A `valueToSum` of 0 gives the same document as zvk_LogAppEvent.
extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_LogAppEventWithValueToSum(
    const char* eventName, const zvkFormData* formData, float valueToSum) {
  return Submit([&] { return BuildAppEventRequest(eventName, Unwrap(formData), valueToSum); });
}

// An ordinary app event with a fixed name; the null form data still produces an empty "Parameters"
// element.
extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_ActivateApp(void) {
  return Submit([] { return BuildAppEventRequest(kActivateAppEvent, nullptr, std::nullopt); });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_FetchEmberAccessToken(void) {
  return Submit([] { return BuildFetchEmberAccessTokenRequest(); });
}

extern "C" ZVK_EXPORT bool ZVK_CALL zvk_IsLoggedIn(void) {
  // Looks only at whether there is an active token, not at its contents. A throw while getting the
  // context or the token counts as not logged in.
  return ZVK::CallNoThrow(false, [] { return Context::Get().GetActiveAccessToken() != nullptr; });
}

// Needs no CallNoThrow: the function it forwards to is noexcept and only stores an atomic flag.
extern "C" ZVK_EXPORT void ZVK_CALL zvk_SetTransportErrorMessages(bool enabled) {
  SetTransportErrorMessages(enabled);
}
