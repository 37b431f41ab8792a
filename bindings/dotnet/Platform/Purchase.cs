// A payment's answer (message type Purchase).
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  /// <summary>
  /// A payment's answer (<see cref="MessageType.Purchase"/>), to
  /// <see cref="PlatformClient.PurchaseIap"/>,
  /// <see cref="PlatformClient.PurchaseIapWithProductUrl"/> or
  /// <see cref="PlatformClient.PayPremium"/>. Every field is exactly as the
  /// platform sent it: empty or 0 when it sent none.
  /// </summary>
  public sealed class Purchase : MessageRecord
  {
    internal Purchase(RecordHandle record) : base(record)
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

    /// <summary>The platform's id of the payment.</summary>
    public string PaymentId { get; private set; }

    /// <summary>The amount paid, in the unit the platform sends.</summary>
    public uint Amount { get; private set; }

    /// <summary>The currency of <see cref="Amount"/>.</summary>
    public string Currency { get; private set; }

    /// <summary>When the purchase was made, as the platform sent it.</summary>
    public long PurchaseTime { get; private set; }

    /// <summary>The product bought (its id, or its URL for a purchase by URL).</summary>
    public string ProductId { get; private set; }

    /// <summary>The platform's token for the purchase.</summary>
    public string PurchaseToken { get; private set; }

    /// <summary>How many were bought.</summary>
    public uint Quantity { get; private set; }

    /// <summary>
    /// The game's own request text given to the purchase call (not a
    /// <see cref="Message.RequestId"/>).
    /// </summary>
    public string RequestId { get; private set; }

    /// <summary>The purchase's status text, as the platform sent it.</summary>
    public string Status { get; private set; }

    /// <summary>The platform's signed text of the purchase, for the game's server to check.</summary>
    public string SignedRequest { get; private set; }

    /// <summary>
    /// The purchase's own error code; the answer's error text is
    /// <see cref="MessageRecord.ErrorMessage"/>.
    /// </summary>
    public long PurchaseErrorCode { get; private set; }

    /// <summary>The purchase's own error text.</summary>
    public string PurchaseErrorMessage { get; private set; }
  }
}
