// What every record carries: whether the answer reported an error or a
// cancellation, and the answer's "Error" text (zvk_Error_*).
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  /// <summary>
  /// What every answer carries: whether the platform reported an error or the
  /// user cancelled, and the answer's error text. The typed views derive from
  /// it; their fields are copied when the view is made.
  /// </summary>
  public abstract class MessageRecord
  {
    internal MessageRecord(RecordHandle record)
    {
      IClientExports api = Exports.Api;
      IsResponseError = api.Error_IsResponseError(record);
      IsResponseCancelled = api.Error_IsResponseCancelled(record);
      ErrorMessage = Utf8Text.Read((b, s) => api.Error_GetErrorMessage(record, b, s));
    }

    /// <summary>
    /// True when the answer's error text is not empty: the platform refused or
    /// failed the request (or, with
    /// <see cref="PlatformClient.SetTransportErrorMessages"/> on, the pipe
    /// exchange failed).
    /// </summary>
    public bool IsResponseError { get; private set; }

    /// <summary>True when the user cancelled.</summary>
    public bool IsResponseCancelled { get; private set; }

    /// <summary>The answer's error text; empty when there is none.</summary>
    public string ErrorMessage { get; private set; }
  }
}
