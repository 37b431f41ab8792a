// The client library's exports, as the binding calls them. Two classes
// implement it, one per library file (LibZVKPlatform64 and
// LibZVKPlatform32), generated from ClientExports.cs.in; Exports.Api picks
// the one of the process's word size. Every declaration follows
// client/zvk_platform.h: size_t is UIntPtr, texts going in are
// NUL-terminated UTF-8 byte arrays (null for NULL), buffers coming out are
// byte arrays with their size, and every C bool is one byte. Messages, form
// data and records cross as the SafeHandles of Handles.cs; a raw pointer is
// left only where a handle is released (zvk_FreeMessage,
// zvk_FormData_Dispose), where a record pointer is read into its handle
// (zvk_Message_*), and for the static texts of the name functions.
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
    ulong LogAppEvent(byte[] eventName, FormDataHandle formData);
    ulong LogAppEventWithValueToSum(byte[] eventName, FormDataHandle formData, float valueToSum);
    ulong ActivateApp();
    ulong FetchEmberAccessToken();
    bool IsLoggedIn();
    MessageHandle PopMessage();
    void FreeMessage(IntPtr message);
    int Message_GetType(MessageHandle message);
    ulong Message_GetRequestID(MessageHandle message);
    void SetTransportErrorMessages(bool enabled);
    void SetRequestTimeout(uint milliseconds);
    IntPtr Message_AccessToken(MessageHandle message);
    IntPtr Message_FeedShare(MessageHandle message);
    IntPtr Message_Purchase(MessageHandle message);
    IntPtr Message_AppRequest(MessageHandle message);
    IntPtr Message_EmberAccessToken(MessageHandle message);
    bool AccessToken_IsValid(RecordHandle token);
    ulong AccessToken_GetUserID(RecordHandle token);
    UIntPtr AccessToken_GetTokenString(RecordHandle token, byte[] buffer, UIntPtr size);
    long AccessToken_GetExpirationTimestamp(RecordHandle token);
    UIntPtr AccessToken_GetPermissions(RecordHandle token, int[] scopes, UIntPtr count);
    RecordHandle AccessToken_GetActiveAccessToken();
    UIntPtr Purchase_GetPaymentID(RecordHandle purchase, byte[] buffer, UIntPtr size);
    uint Purchase_GetAmount(RecordHandle purchase);
    UIntPtr Purchase_GetCurrency(RecordHandle purchase, byte[] buffer, UIntPtr size);
    long Purchase_GetPurchaseTime(RecordHandle purchase);
    UIntPtr Purchase_GetProductId(RecordHandle purchase, byte[] buffer, UIntPtr size);
    UIntPtr Purchase_GetPurchaseToken(RecordHandle purchase, byte[] buffer, UIntPtr size);
    uint Purchase_GetQuantity(RecordHandle purchase);
    UIntPtr Purchase_GetRequestId(RecordHandle purchase, byte[] buffer, UIntPtr size);
    UIntPtr Purchase_GetStatus(RecordHandle purchase, byte[] buffer, UIntPtr size);
    UIntPtr Purchase_GetSignedRequest(RecordHandle purchase, byte[] buffer, UIntPtr size);
    long Purchase_GetErrorCode(RecordHandle purchase);
    UIntPtr Purchase_GetErrorMessage(RecordHandle purchase, byte[] buffer, UIntPtr size);
    ulong FeedShare_GetPostID(RecordHandle share);
    UIntPtr AppRequest_GetRequestObjectId(RecordHandle request, byte[] buffer, UIntPtr size);
    UIntPtr AppRequest_GetTo(RecordHandle request, byte[] buffer, UIntPtr size);
    bool AppRequest_HasBeenSent(RecordHandle request);
    ulong AppRequest_Send(RecordHandle request);
    bool Error_IsResponseError(RecordHandle record);
    bool Error_IsResponseCancelled(RecordHandle record);
    UIntPtr Error_GetErrorMessage(RecordHandle record, byte[] buffer, UIntPtr size);
    UIntPtr EmberAccessToken_GetTokenString(RecordHandle token, byte[] buffer, UIntPtr size);
    UIntPtr EmberAccessToken_GetNumberOfAccounts(RecordHandle token);
    int EmberAccessToken_GetAccountType(RecordHandle token, UIntPtr index);
    UIntPtr EmberAccessToken_GetAccountID(RecordHandle token, UIntPtr index, byte[] buffer, UIntPtr size);
    UIntPtr EmberAccessToken_GetAccountAccessTokenString(RecordHandle token, UIntPtr index, byte[] buffer, UIntPtr size);
    FormDataHandle FormData_CreateNew();
    void FormData_Set(FormDataHandle formData, byte[] key, UIntPtr keyLength, byte[] value, UIntPtr valueLength);
    UIntPtr FormData_Get(FormDataHandle formData, byte[] key, UIntPtr keyLength, byte[] buffer, UIntPtr size);
    void FormData_Delete(FormDataHandle formData, byte[] key, UIntPtr keyLength);
    bool FormData_Has(FormDataHandle formData, byte[] key, UIntPtr keyLength);
    void FormData_Dispose(IntPtr formData);
    int AppRequestRecipient_GetNumberRequestIDs();
    UIntPtr AppRequestRecipient_GetRequestIDAtIndex(byte[] buffer, UIntPtr size, uint index);
    bool Zvid_ToString(byte[] buffer, UIntPtr size, ulong id);
    bool Zvid_FromString(out ulong id, byte[] text);
  }
}
