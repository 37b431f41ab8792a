namespace ZVK.Platform
{
  /// <summary>Kinds of linked Ember accounts (zvkEmberAccountType).</summary>
  public enum EmberAccountType
  {
    /// <summary>Any other kind.</summary>
    Other = 0,

    /// <summary>"LANTERN".</summary>
    Lantern = 1,

    /// <summary>"ZORVEK_KELVANE".</summary>
    ZorvekKelvane = 2,
  }
}
