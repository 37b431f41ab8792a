// The purchase exports. A null purchase gives 0 and writes nothing.
#include "client/exports/copy_out_text.h"
#include "client/exports/record_handles.h"

using namespace ZVK::Platform;

namespace {

// The member pointer chooses the field, so one body serves every text getter. The handle must come
// from a purchase: Unwrap only casts, and the field's offset is applied to whatever record the
// handle points at.
size_t CopyOut(const zvkPurchase* purchase, std::string Purchase::*field, char* buffer,
               size_t size) {
  // Null is tested first because ->* would otherwise read the field through a null pointer.
  return purchase == nullptr ? 0 : CopyOutText(Unwrap(purchase)->*field, buffer, size);
}

// T comes from the field's own type, and the export converts it to its return type. The class is
// fixed to Purchase, so deduction fails for a field inherited from a base; CopyOut, which is no
// template, would accept one.
template <typename T>
T Value(const zvkPurchase* purchase, T Purchase::*field) {
  // T{} is zero for the number fields, so a caller cannot tell a null purchase from a field that
  // holds 0.
  return purchase == nullptr ? T{} : Unwrap(purchase)->*field;
}

}  // namespace

extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetPaymentID(const zvkPurchase* p, char* buffer,
                                                                size_t size) {
  return CopyOut(p, &Purchase::paymentId, buffer, size);
}
extern "C" ZVK_EXPORT uint32_t ZVK_CALL zvk_Purchase_GetAmount(const zvkPurchase* p) {
  return Value(p, &Purchase::amount);
}
extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetCurrency(const zvkPurchase* p, char* buffer,
                                                               size_t size) {
  return CopyOut(p, &Purchase::currency, buffer, size);
}
extern "C" ZVK_EXPORT int64_t ZVK_CALL zvk_Purchase_GetPurchaseTime(const zvkPurchase* p) {
  return Value(p, &Purchase::purchaseTime);
}
extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetProductId(const zvkPurchase* p, char* buffer,
                                                                size_t size) {
  return CopyOut(p, &Purchase::productId, buffer, size);
}
extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetPurchaseToken(const zvkPurchase* p,
                                                                    char* buffer, size_t size) {
  return CopyOut(p, &Purchase::purchaseToken, buffer, size);
}
extern "C" ZVK_EXPORT uint32_t ZVK_CALL zvk_Purchase_GetQuantity(const zvkPurchase* p) {
  return Value(p, &Purchase::quantity);
}
extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetRequestId(const zvkPurchase* p, char* buffer,
                                                                size_t size) {
  return CopyOut(p, &Purchase::requestId, buffer, size);
}
extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetStatus(const zvkPurchase* p, char* buffer,
                                                             size_t size) {
  return CopyOut(p, &Purchase::status, buffer, size);
}
extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetSignedRequest(const zvkPurchase* p,
                                                                    char* buffer, size_t size) {
  return CopyOut(p, &Purchase::signedRequest, buffer, size);
}
extern "C" ZVK_EXPORT int64_t ZVK_CALL zvk_Purchase_GetErrorCode(const zvkPurchase* p) {
  return Value(p, &Purchase::errorCode);
}
// Like the other text getters it differs only in the member it names; a new std::string field
// needs one more export of this form.
extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetErrorMessage(const zvkPurchase* p,
                                                                   char* buffer, size_t size) {
  return CopyOut(p, &Purchase::errorMessage, buffer, size);
}
