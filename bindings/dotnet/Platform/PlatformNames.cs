// The library's own names of its enumerations. The native functions return
// static texts, which are read and never freed (a string return type would
// make the marshaller free them and abort the process).
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  public static class PlatformNames
  {
    // "public_profile", "email", "user_friends", "publish_actions", else "unknown".
    public static string Of(LoginScope scope)
    {
      return Utf8Text.FromPointer(Exports.Api.LoginScope_ToString((int)scope));
    }

    // "zvk_AccessToken", "zvk_FeedShare", ..., else "UNKNOWN".
    public static string Of(MessageType type)
    {
      return Utf8Text.FromPointer(Exports.Api.MessageType_ToString((int)type));
    }

    // The name of an initialisation result code as the library knows it:
    // "SUCCESS" (0), "UNINITIALIZED" (-1), "PRE_LOADED" (-2), ...,
    // "INVALID_CREDENTIALS" (-8); every other value, -10 to -12 included,
    // is "UNKNOWN".
    public static string OfInitializeResult(int code)
    {
      return Utf8Text.FromPointer(Exports.Api.PlatformInitializeResult_ToString(code));
    }

    // The code of such a name, compared exactly; -7 ("UNKNOWN") for null or
    // any other text.
    public static int InitializeResultFromName(string name)
    {
      return Exports.Api.PlatformInitializeResult_FromString(Utf8Text.Terminated(name));
    }

    // One English sentence on what an initialisation result means and what
    // to do about it, for a log line or an error box; a value that
    // Initialize never returns gets "Not a result that
    // zvk_PlatformInitializeWindows returns.".
    public static string Describe(InitializeResult result)
    {
      return Utf8Text.FromPointer(Exports.Api.PlatformInitializeResult_Describe((int)result));
    }
  }
}
