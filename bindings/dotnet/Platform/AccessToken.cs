// A login's answer (message type AccessToken), or the active access token.
using System;
using System.Collections.Generic;
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  /// <summary>
  /// A login's answer (<see cref="MessageType.AccessToken"/>), or the active
  /// access token (<see cref="PlatformClient.ActiveAccessToken"/>).
  /// </summary>
  public sealed class AccessToken : MessageRecord
  {
    internal AccessToken(RecordHandle record) : base(record)
    {
      IClientExports api = Exports.Api;
      IsValid = api.AccessToken_IsValid(record);
      UserId = api.AccessToken_GetUserID(record);
      Token = Utf8Text.Read((b, s) => api.AccessToken_GetTokenString(record, b, s));
      ExpirationTimestamp = api.AccessToken_GetExpirationTimestamp(record);
      int count = checked((int)(ulong)api.AccessToken_GetPermissions(record, null, UIntPtr.Zero));
      int[] scopes = new int[count];
      count = checked((int)(ulong)api.AccessToken_GetPermissions(record, scopes,
                                                                  new UIntPtr((uint)scopes.Length)));
      var permissions = new List<LoginScope>(count);
      for (int i = 0; i < count && i < scopes.Length; ++i) permissions.Add((LoginScope)scopes[i]);
      Permissions = permissions.AsReadOnly();
    }

    /// <summary>True when the answer carried a token text.</summary>
    public bool IsValid { get; private set; }

    /// <summary>The user's platform id (see <see cref="Zvid"/> for its text); 0 when none came.</summary>
    public ulong UserId { get; private set; }

    /// <summary>The access token's text; empty when none came.</summary>
    public string Token { get; private set; }

    /// <summary>When the token expires, exactly as the platform sent it (no unit conversion).</summary>
    public long ExpirationTimestamp { get; private set; }

    /// <summary>The granted permissions, in the platform's order.</summary>
    public IReadOnlyList<LoginScope> Permissions { get; private set; }
  }
}
