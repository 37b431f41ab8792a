/*
 * Copies a payment answer into its record, element by element. A purchase that reports an error
 * still parses successfully, so the outcome has to be read from the fields.
 */
#include "client/results/purchase.h"

#include "client/base/response_element_reader.h"

namespace ZVK::Platform {

bool Purchase::Parse(const char* answer) {
  ParseResponseBase(answer);
  paymentId = ReadString(answer, "PaymentId");
  amount = ReadUInt32(answer, "Amount");
  currency = ReadString(answer, "Currency");
  purchaseTime = ReadInt64(answer, "PurchaseTime");
  productId = ReadString(answer, "ProductId");
  purchaseToken = ReadString(answer, "PurchaseToken");
  quantity = ReadUInt32(answer, "Quantity");
  // Text from the answer, distinct from the numeric requestId of the message that owns this
  // record.
  requestId = ReadString(answer, "RequestId");
  status = ReadString(answer, "Status");
  signedRequest = ReadString(answer, "SignedRequest");
  errorCode = ReadInt64(answer, "ErrorCode");
  errorMessage = ReadString(answer, errorMessageElement);
  return true;
}

}  // namespace ZVK::Platform
