// The sister platform's access token (message type EmberAccessToken) and
// the linked accounts.
using System;
using System.Collections.Generic;
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  public sealed class EmberAccessToken : MessageRecord
  {
    internal EmberAccessToken(IntPtr record) : base(record)
    {
      IClientExports api = Exports.Api;
      Token = Utf8Text.Read((b, s) => api.EmberAccessToken_GetTokenString(record, b, s));
      ulong count = (ulong)api.EmberAccessToken_GetNumberOfAccounts(record);
      var accounts = new List<EmberAccount>();
      for (ulong i = 0; i < count; ++i)
      {
        UIntPtr index = new UIntPtr(i);
        accounts.Add(new EmberAccount(
            (EmberAccountType)api.EmberAccessToken_GetAccountType(record, index),
            Utf8Text.Read((b, s) => api.EmberAccessToken_GetAccountID(record, index, b, s)),
            Utf8Text.Read(
                (b, s) => api.EmberAccessToken_GetAccountAccessTokenString(record, index, b, s))));
      }
      Accounts = accounts.AsReadOnly();
    }

    public string Token { get; private set; }
    public IReadOnlyList<EmberAccount> Accounts { get; private set; }
  }

  public sealed class EmberAccount
  {
    internal EmberAccount(EmberAccountType type, string id, string accessToken)
    {
      Type = type;
      Id = id;
      AccessToken = accessToken;
    }

    public EmberAccountType Type { get; private set; }
    public string Id { get; private set; }
    public string AccessToken { get; private set; }
  }
}
