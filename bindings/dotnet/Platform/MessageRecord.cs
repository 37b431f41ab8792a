// What every record carries: whether the answer reported an error or a
// cancellation, and the answer's "Error" text (zvk_Error_*).
using System;
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  public abstract class MessageRecord
  {
    internal MessageRecord(IntPtr record)
    {
      IClientExports api = Exports.Api;
      IsResponseError = api.Error_IsResponseError(record);
      IsResponseCancelled = api.Error_IsResponseCancelled(record);
      ErrorMessage = Utf8Text.Read((b, s) => api.Error_GetErrorMessage(record, b, s));
    }

    // True when the answer's "Error" text is not empty.
    public bool IsResponseError { get; private set; }

    // True when the user cancelled.
    public bool IsResponseCancelled { get; private set; }

    // The answer's "Error" text; empty when there is none.
    public string ErrorMessage { get; private set; }
  }
}
