// A payment's answer (message type Purchase).
using System;
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  public sealed class Purchase : MessageRecord
  {
    internal Purchase(IntPtr record) : base(record)
    {
      IClientExports api = Exports.Api;
      PaymentId = Utf8Text.Read((b, s) => api.Purchase_GetPaymentID(record, b, s));
      Amount = api.Purchase_GetAmount(record);
      Currency = Utf8Text.Read((b, s) => api.Purchase_GetCurrency(record, b, s));
      PurchaseTime = api.Purchase_GetPurchaseTime(record);
      ProductId = Utf8Text.Read((b, s) => api.Purchase_GetProductId(record, b, s));
      PurchaseToken = Utf8Text.Read((b, s) => api.Purchase_GetPurchaseToken(record, b, s));
      Quantity = api.Purchase_GetQuantity(record);
      RequestId = Utf8Text.Read((b, s) => api.Purchase_GetRequestId(record, b, s));
      Status = Utf8Text.Read((b, s) => api.Purchase_GetStatus(record, b, s));
      SignedRequest = Utf8Text.Read((b, s) => api.Purchase_GetSignedRequest(record, b, s));
      PurchaseErrorCode = api.Purchase_GetErrorCode(record);
      PurchaseErrorMessage = Utf8Text.Read((b, s) => api.Purchase_GetErrorMessage(record, b, s));
    }

    public string PaymentId { get; private set; }
    // In whatever unit the platform sends.
    public uint Amount { get; private set; }
    public string Currency { get; private set; }
    public long PurchaseTime { get; private set; }
    public string ProductId { get; private set; }
    public string PurchaseToken { get; private set; }
    public uint Quantity { get; private set; }
    // The game's own request text given to the purchase call (not a
    // Message.RequestId).
    public string RequestId { get; private set; }
    public string Status { get; private set; }
    public string SignedRequest { get; private set; }
    // The purchase's own error report ("ErrorCode", "ErrorMessage"); the
    // answer's "Error" text is MessageRecord.ErrorMessage.
    public long PurchaseErrorCode { get; private set; }
    public string PurchaseErrorMessage { get; private set; }
  }
}
