// The library's own names of its enumerations. The native functions return
// static texts, which are read and never freed (a string return type would
// make the marshaller free them and abort the process).
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  /// <summary>
  /// The library's own texts for its enumerations and initialisation results.
  /// Needs no initialisation; any thread.
  /// </summary>
  public static class PlatformNames
  {
    /// <summary>"public_profile", "email", "user_friends", "publish_actions", else "unknown".</summary>
    public static string Of(LoginScope scope)
    {
      return Utf8Text.FromPointer(Exports.Api.LoginScope_ToString((int)scope));
    }

    /// <summary>"zvk_AccessToken", "zvk_FeedShare", ..., "zvk_EmberAccessToken", else "UNKNOWN".</summary>
    public static string Of(MessageType type)
    {
      return Utf8Text.FromPointer(Exports.Api.MessageType_ToString((int)type));
    }

    /// <summary>
    /// The name of an initialisation result code as the library knows it:
    /// "SUCCESS" (0), "UNINITIALIZED" (-1), "PRE_LOADED" (-2), ...,
    /// "INVALID_CREDENTIALS" (-8); every other value, -10 to -12 included, is
    /// "UNKNOWN". For a text to show a person, use <see cref="Describe"/>.
    /// </summary>
    public static string OfInitializeResult(int code)
    {
      return Utf8Text.FromPointer(Exports.Api.PlatformInitializeResult_ToString(code));
    }

    /// <summary>
    /// The code of a name that <see cref="OfInitializeResult"/> gives, compared
    /// exactly; -7 ("UNKNOWN") for null or any other text.
    /// </summary>
    public static int InitializeResultFromName(string name)
    {
      return Exports.Api.PlatformInitializeResult_FromString(Utf8Text.Terminated(name));
    }

    /// <summary>
    /// One English sentence on what an initialisation result means and what to
    /// do about it, for a log line or an error box; a value that Initialize
    /// never returns gets "Not a result that zvk_PlatformInitializeWindows
    /// returns.".
    /// </summary>
    public static string Describe(InitializeResult result)
    {
      return Utf8Text.FromPointer(Exports.Api.PlatformInitializeResult_Describe((int)result));
    }
  }
}
