namespace ZVK.Platform
{
  // Login permissions (zvkLoginScope).
  public enum LoginScope
  {
    PublicProfile = 0,
    Email = 1,
    UserFriends = 2,
    PublishActions = 3,
    // A permission word that the library does not know.
    Unknown = 4,
  }
}
