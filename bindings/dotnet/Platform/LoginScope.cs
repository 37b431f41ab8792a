namespace ZVK.Platform
{
  /// <summary>Login permissions (zvkLoginScope), asked for by <see cref="PlatformClient.Login(LoginScope[])"/>.</summary>
  public enum LoginScope
  {
    /// <summary>"public_profile".</summary>
    PublicProfile = 0,

    /// <summary>"email".</summary>
    Email = 1,

    /// <summary>"user_friends".</summary>
    UserFriends = 2,

    /// <summary>"publish_actions".</summary>
    PublishActions = 3,

    /// <summary>A permission word that the library does not know.</summary>
    Unknown = 4,
  }
}
