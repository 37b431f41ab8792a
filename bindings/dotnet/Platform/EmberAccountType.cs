namespace ZVK.Platform
{
  // Kinds of linked Ember accounts (zvkEmberAccountType).
  public enum EmberAccountType
  {
    Other = 0,
    Lantern = 1,
    ZorvekKelvane = 2,
  }
}
