// A login's answer (message type AccessToken), or the active access token.
using System;
using System.Collections.Generic;
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  public sealed class AccessToken : MessageRecord
  {
    internal AccessToken(IntPtr record) : base(record)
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

    // True when the answer carried a token text.
    public bool IsValid { get; private set; }
    public ulong UserId { get; private set; }
    public string Token { get; private set; }
    // Exactly as the platform sent it (no unit conversion).
    public long ExpirationTimestamp { get; private set; }
    // The granted permissions, in the platform's order.
    public IReadOnlyList<LoginScope> Permissions { get; private set; }
  }
}
