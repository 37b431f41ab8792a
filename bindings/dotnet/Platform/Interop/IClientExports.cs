// The client library's exports, as the binding calls them. Two classes
// implement it, one per library file (LibZVKPlatform64 and
// LibZVKPlatform32), generated from ClientExports.cs.in; Exports.Api picks
// the one of the process's word size. Every declaration follows
// client/zvk_platform.h: size_t is UIntPtr, texts going in are
// NUL-terminated UTF-8 byte arrays (null for NULL), buffers coming out are
// byte arrays with their size, and every C bool is one byte.
using System;
using System.Runtime.InteropServices;

namespace ZVK.Platform.Interop
{
  // zvkPlatformLogFunc. The texts are valid only during the call.
  [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
  internal delegate void LogFunc(IntPtr tag, IntPtr message);

  internal interface IClientExports
  {
    int PlatformInitializeWindows(byte[] appId);
    bool IsPlatformInitialized();
    void SetPlatformLogFunc(LogFunc func);
    IntPtr LoginScope_ToString(int scope);
    IntPtr MessageType_ToString(int type);
    IntPtr PlatformInitializeResult_ToString(int result);
    int PlatformInitializeResult_FromString(byte[] name);
    IntPtr PlatformInitializeResult_Describe(int result);
    ulong Login();
    ulong Login_WithScopes(uint count, int[] scopes);
    ulong FeedShare(byte[] toId, byte[] link, byte[] linkName, byte[] linkCaption, byte[] linkDescription, byte[] pictureLink, byte[] mediaSource);
    ulong PurchaseIAP(byte[] productId, int quantity, int quantityMin, int quantityMax, byte[] requestId, byte[] pricepointId, byte[] testCurrency);
    ulong PurchaseIAPWithProductURL(byte[] productUrl, int quantity, int quantityMin, int quantityMax, byte[] requestId, byte[] pricepointId, byte[] testCurrency);
    ulong PayPremium();
    ulong AppRequest(byte[] message, byte[] actionType, byte[] objectId, byte[] to, byte[] filters, byte[] excludeIds, int maxRecipients, byte[] data, byte[] title);
    ulong AppRequestWithPreSendCallback(byte[] message, byte[] actionType, byte[] objectId, byte[] to, byte[] filters, byte[] excludeIds, int maxRecipients, byte[] data, byte[] title);
    ulong LogAppEvent(byte[] eventName, IntPtr formData);
    ulong LogAppEventWithValueToSum(byte[] eventName, IntPtr formData, float valueToSum);
    ulong ActivateApp();
    ulong FetchEmberAccessToken();
    bool IsLoggedIn();
    IntPtr PopMessage();
    void FreeMessage(IntPtr message);
    int Message_GetType(IntPtr message);
    ulong Message_GetRequestID(IntPtr message);
    void SetTransportErrorMessages(bool enabled);
    void SetRequestTimeout(uint milliseconds);
    IntPtr Message_AccessToken(IntPtr message);
    IntPtr Message_FeedShare(IntPtr message);
    IntPtr Message_Purchase(IntPtr message);
    IntPtr Message_AppRequest(IntPtr message);
    IntPtr Message_EmberAccessToken(IntPtr message);
    bool AccessToken_IsValid(IntPtr token);
    ulong AccessToken_GetUserID(IntPtr token);
    UIntPtr AccessToken_GetTokenString(IntPtr token, byte[] buffer, UIntPtr size);
    long AccessToken_GetExpirationTimestamp(IntPtr token);
    UIntPtr AccessToken_GetPermissions(IntPtr token, int[] scopes, UIntPtr count);
    IntPtr AccessToken_GetActiveAccessToken();
    UIntPtr Purchase_GetPaymentID(IntPtr purchase, byte[] buffer, UIntPtr size);
    uint Purchase_GetAmount(IntPtr purchase);
    UIntPtr Purchase_GetCurrency(IntPtr purchase, byte[] buffer, UIntPtr size);
    long Purchase_GetPurchaseTime(IntPtr purchase);
    UIntPtr Purchase_GetProductId(IntPtr purchase, byte[] buffer, UIntPtr size);
    UIntPtr Purchase_GetPurchaseToken(IntPtr purchase, byte[] buffer, UIntPtr size);
    uint Purchase_GetQuantity(IntPtr purchase);
    UIntPtr Purchase_GetRequestId(IntPtr purchase, byte[] buffer, UIntPtr size);
    UIntPtr Purchase_GetStatus(IntPtr purchase, byte[] buffer, UIntPtr size);
    UIntPtr Purchase_GetSignedRequest(IntPtr purchase, byte[] buffer, UIntPtr size);
    long Purchase_GetErrorCode(IntPtr purchase);
    UIntPtr Purchase_GetErrorMessage(IntPtr purchase, byte[] buffer, UIntPtr size);
    ulong FeedShare_GetPostID(IntPtr share);
    UIntPtr AppRequest_GetRequestObjectId(IntPtr request, byte[] buffer, UIntPtr size);
    UIntPtr AppRequest_GetTo(IntPtr request, byte[] buffer, UIntPtr size);
    bool AppRequest_HasBeenSent(IntPtr request);
    ulong AppRequest_Send(IntPtr request);
    bool Error_IsResponseError(IntPtr record);
    bool Error_IsResponseCancelled(IntPtr record);
    UIntPtr Error_GetErrorMessage(IntPtr record, byte[] buffer, UIntPtr size);
    UIntPtr EmberAccessToken_GetTokenString(IntPtr token, byte[] buffer, UIntPtr size);
    UIntPtr EmberAccessToken_GetNumberOfAccounts(IntPtr token);
    int EmberAccessToken_GetAccountType(IntPtr token, UIntPtr index);
    UIntPtr EmberAccessToken_GetAccountID(IntPtr token, UIntPtr index, byte[] buffer, UIntPtr size);
    UIntPtr EmberAccessToken_GetAccountAccessTokenString(IntPtr token, UIntPtr index, byte[] buffer, UIntPtr size);
    IntPtr FormData_CreateNew();
    void FormData_Set(IntPtr formData, byte[] key, UIntPtr keyLength, byte[] value, UIntPtr valueLength);
    UIntPtr FormData_Get(IntPtr formData, byte[] key, UIntPtr keyLength, byte[] buffer, UIntPtr size);
    void FormData_Delete(IntPtr formData, byte[] key, UIntPtr keyLength);
    bool FormData_Has(IntPtr formData, byte[] key, UIntPtr keyLength);
    void FormData_Dispose(IntPtr formData);
    int AppRequestRecipient_GetNumberRequestIDs();
    UIntPtr AppRequestRecipient_GetRequestIDAtIndex(byte[] buffer, UIntPtr size, uint index);
    bool Zvid_ToString(byte[] buffer, UIntPtr size, ulong id);
    bool Zvid_FromString(out ulong id, byte[] text);  }
}
