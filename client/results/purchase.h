// The answer to a payment: identifiers, amount, currency and quantity, the
// product, a purchase token and a signed request, and the purchase's own
// status and error report. No field is interpreted.
#pragma once

#include <cstdint>
#include <string>

#include "client/results/response_base.h"

namespace ZVK::Platform {

struct Purchase : ResponseBase {
  std::string paymentId;          // "PaymentId"
  std::uint32_t amount = 0;       // "Amount", in the host's unit
  std::string currency;           // "Currency"
  std::int64_t purchaseTime = 0;  // "PurchaseTime", as sent
  std::string productId;          // "ProductId"
  std::string purchaseToken;      // "PurchaseToken"
  std::uint32_t quantity = 0;     // "Quantity"
  std::string requestId;          // "RequestId", the game's own text
  std::string status;             // "Status", free text
  std::string signedRequest;      // "SignedRequest"
  std::int64_t errorCode = 0;     // "ErrorCode"
  std::string errorMessage;       // "ErrorMessage" (separate from ResponseBase::error)

  // Reads every field from `answer`; always reports success.
  bool Parse(const char* answer);
};

}  // namespace ZVK::Platform
