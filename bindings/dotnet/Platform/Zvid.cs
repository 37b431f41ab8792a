// Platform identifiers (zvid, unsigned 64-bit) as decimal text, converted by
// the library itself so that a game reads them exactly as the platform does.
using System;
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  /// <summary>
  /// Platform ids (zvid: users, posts) as decimal text, converted by the
  /// library so that a game reads them exactly as the platform does. Needs no
  /// initialisation; any thread.
  /// </summary>
  public static class Zvid
  {
    /// <summary>The id as unsigned decimal text.</summary>
    public static string Format(ulong id)
    {
      byte[] buffer = new byte[21];
      if (!Exports.Api.Zvid_ToString(buffer, new UIntPtr((uint)buffer.Length), id))
      {
        throw new InvalidOperationException("zvid_ToString refused a buffer of 21 bytes");
      }
      return Utf8Text.Decode(buffer, buffer.Length);
    }

    /// <summary>
    /// Reads <paramref name="text"/> as the library does: white space and one
    /// sign allowed, clamped to the signed 64-bit range, "-1" is the largest id.
    /// </summary>
    /// <param name="text">The text; null reads as 0.</param>
    /// <param name="id">The id read, 0 included.</param>
    /// <returns>True when the id is not 0.</returns>
    public static bool TryParse(string text, out ulong id)
    {
      return Exports.Api.Zvid_FromString(out id, Utf8Text.Terminated(text));
    }
  }
}
