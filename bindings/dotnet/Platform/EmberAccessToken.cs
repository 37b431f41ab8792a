// The sister platform's access token (message type EmberAccessToken) and
// the linked accounts.
using System;
using System.Collections.Generic;
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  /// <summary>
  /// The user's access token of the sister platform Ember
  /// (<see cref="MessageType.EmberAccessToken"/>), with the linked accounts.
  /// </summary>
  public sealed class EmberAccessToken : MessageRecord
  {
    internal EmberAccessToken(RecordHandle record) : base(record)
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

    /// <summary>The Ember access token's text.</summary>
    public string Token { get; private set; }

    /// <summary>The linked accounts, in the platform's order.</summary>
    public IReadOnlyList<EmberAccount> Accounts { get; private set; }
  }

  /// <summary>One account linked to an Ember access token.</summary>
  public sealed class EmberAccount
  {
    internal EmberAccount(EmberAccountType type, string id, string accessToken)
    {
      Type = type;
      Id = id;
      AccessToken = accessToken;
    }

    /// <summary>The kind of account.</summary>
    public EmberAccountType Type { get; private set; }

    /// <summary>The account's id.</summary>
    public string Id { get; private set; }

    /// <summary>The account's own access token.</summary>
    public string AccessToken { get; private set; }
  }
}
