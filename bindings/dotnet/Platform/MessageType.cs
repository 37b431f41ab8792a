namespace ZVK.Platform
{
  // The kinds of messages (zvkMessageType); each has its typed view on
  // Message.
  public enum MessageType
  {
    None = 0,
    AccessToken = 1,
    FeedShare = 2,
    Purchase = 3,
    AppRequest = 5,
    EmberAccessToken = 6,
  }
}
