// The request exports: each builds its document, submits it and returns the
// request's identifier, or 0 when nothing could be submitted (before
// initialisation); and the login state.
#include <optional>
#include <string>
#include <vector>

#include "client/context/context.h"
#include "client/exports/record_handles.h"
#include "client/exports/submit_request.h"
#include "client/results/access_token.h"
#include "client/transport/request_documents.h"
#include "client/zvk_platform.h"
#include "common/export_guard.h"

using namespace ZVK::Platform;

namespace {

// The one scope zvk_Login asks for; zvk_Login_WithScopes does not add it to the caller's list.
constexpr zvkLoginScope kPublicProfile = 0;
// Sent by zvk_ActivateApp where zvk_LogAppEvent sends the caller's event name.
constexpr char kActivateAppEvent[] = "zv_mobile_activate_app";

// The active token's text for an app event; empty before any login.
std::string ActiveTokenText(const Context& context) {
  // Kept in a local so that the null test and the read see the same token, even when a login
  // replaces the active one in between.
  const auto token = context.GetActiveAccessToken();
  return token ? token->tokenString : std::string();
}

}  // namespace

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_Login(void) {
  return BuildAndSubmit("zvk_Login",
                        [](Context& c) { return BuildLoginRequest(c.appId(), {kPublicProfile}); });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_Login_WithScopes(uint32_t count,
                                                                 const zvkLoginScope* scopes) {
  return BuildAndSubmit("zvk_Login_WithScopes", [&](Context& c) {
    // The caller's array is copied into the list while the document is built, so it need not
    // outlive the call.
    std::vector<std::int32_t> list;
    // A null array gives an empty list whatever count says, as does a count of 0. Otherwise count
    // elements must be readable: 3 copies scopes[0] to scopes[2].
    if (scopes != nullptr) list.assign(scopes, scopes + count);
    return BuildLoginRequest(c.appId(), list);
  });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL
zvk_FeedShare(const char* toId, const char* link, const char* linkName, const char* linkCaption,
              const char* linkDescription, const char* pictureLink, const char* mediaSource) {
  // The lambda captures the parameters by reference, which holds because BuildAndSubmit runs it
  // before returning. The texts go to the builder as given, null included; a text refused there is
  // logged under the export name passed here.
  return BuildAndSubmit("zvk_FeedShare", [&](Context& c) {
    return BuildFeedShareRequest(c.appId(), toId, link, linkName, linkCaption, linkDescription,
                                 pictureLink, mediaSource);
  });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL
zvk_PurchaseIAP(const char* productId, int32_t quantity, int32_t quantityMin, int32_t quantityMax,
                const char* requestId, const char* pricepointId, const char* testCurrency) {
  // Shares BuildPayRequest with zvk_PurchaseIAPWithProductURL; the action tells the two apart. The
  // three quantities are passed on without a check of their order or range.
  return BuildAndSubmit("zvk_PurchaseIAP", [&](Context& c) {
    return BuildPayRequest(c.appId(), PayAction::kPurchaseIap, productId, quantity, quantityMin,
                           quantityMax, requestId, pricepointId, testCurrency);
  });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_PurchaseIAPWithProductURL(
    const char* productUrl, int32_t quantity, int32_t quantityMin, int32_t quantityMax,
    const char* requestId, const char* pricepointId, const char* testCurrency) {
  return BuildAndSubmit("zvk_PurchaseIAPWithProductURL", [&](Context& c) {
    // The URL takes the position where zvk_PurchaseIAP puts the product id, so only the action
    // marks the difference.
    return BuildPayRequest(c.appId(), PayAction::kPurchaseItem, productUrl, quantity, quantityMin,
                           quantityMax, requestId, pricepointId, testCurrency);
  });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_PayPremium(void) {
  return BuildAndSubmit("zvk_PayPremium",
                        [](Context& c) { return BuildPayPremiumRequest(c.appId()); });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL
zvk_AppRequest(const char* message, const char* actionType, const char* objectId, const char* to,
               const char* filters, const char* excludeIds, int32_t maxRecipients, const char* data,
               const char* title) {
  return BuildAndSubmit("zvk_AppRequest", [&](Context& c) {
    // The closing false is the only difference in the builder's arguments from
    // zvk_AppRequestWithPreSendCallback, which passes true.
    return BuildAppRequestRequest(c.appId(), message, actionType, objectId, to, filters, excludeIds,
                                  maxRecipients, data, title, false);
  });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL
zvk_AppRequestWithPreSendCallback(const char* message, const char* actionType, const char* objectId,
                                  const char* to, const char* filters, const char* excludeIds,
                                  int32_t maxRecipients, const char* data, const char* title) {
  return BuildAndSubmit("zvk_AppRequestWithPreSendCallback", [&](Context& c) {
    return BuildAppRequestRequest(c.appId(), message, actionType, objectId, to, filters, excludeIds,
                                  maxRecipients, data, title, true);
  });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_LogAppEvent(const char* eventName,
                                                            const zvkFormData* formData) {
  return BuildAndSubmit("zvk_LogAppEvent", [&](Context& c) {
    // The token text is taken now, as the document is built: a login that finishes afterwards does
    // not change this event. Unwrap only casts, so a null form stays null, the same argument
    // zvk_ActivateApp passes.
    return BuildAppEventRequest(c.appId(), ActiveTokenText(c), eventName, Unwrap(formData),
                                std::nullopt);
  });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_LogAppEventWithValueToSum(
    const char* eventName, const zvkFormData* formData, float valueToSum) {
  return BuildAndSubmit("zvk_LogAppEventWithValueToSum", [&](Context& c) {
    // A float here fills the optional, so 0.0 still counts as a given value, unlike the
    // std::nullopt of zvk_LogAppEvent.
    return BuildAppEventRequest(c.appId(), ActiveTokenText(c), eventName, Unwrap(formData),
                                valueToSum);
  });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_ActivateApp(void) {
  return BuildAndSubmit("zvk_ActivateApp", [](Context& c) {
    return BuildAppEventRequest(c.appId(), ActiveTokenText(c), kActivateAppEvent, nullptr,
                                std::nullopt);
  });
}

extern "C" ZVK_EXPORT zvkRequestId ZVK_CALL zvk_FetchEmberAccessToken(void) {
  return BuildAndSubmit("zvk_FetchEmberAccessToken",
                        [](Context& c) { return BuildFetchEmberAccessTokenRequest(c.appId()); });
}

extern "C" ZVK_EXPORT bool ZVK_CALL zvk_IsLoggedIn(void) {
  // Tests only that a token is present; expirationTimestamp is not compared here. Anything thrown
  // on the way reads as false.
  return ZVK::CallNoThrow(false, [] { return Context::Get().GetActiveAccessToken() != nullptr; });
}
