namespace ZVK.Platform
{
  /// <summary>The kinds of messages (zvkMessageType); each has its view on <see cref="Message"/>.</summary>
  public enum MessageType
  {
    /// <summary>No message (what the library gives for a null message).</summary>
    None = 0,

    /// <summary>A login's answer: <see cref="Message.AccessToken"/>.</summary>
    AccessToken = 1,

    /// <summary>A feed share's answer: <see cref="Message.FeedShare"/>.</summary>
    FeedShare = 2,

    /// <summary>A payment's answer: <see cref="Message.Purchase"/>.</summary>
    Purchase = 3,

    /// <summary>An app request's answer: <see cref="Message.AppRequest"/>.</summary>
    AppRequest = 5,

    /// <summary>An Ember access token: <see cref="Message.EmberAccessToken"/>.</summary>
    EmberAccessToken = 6,
  }
}
