namespace ZVK.Platform
{
  /// <summary>
  /// What <see cref="PlatformClient.Initialize(string)"/> returns
  /// (zvk_PlatformInitializeWindows); <see cref="PlatformNames.Describe"/>
  /// says each in a sentence.
  /// </summary>
  public enum InitializeResult
  {
    /// <summary>Initialised and connected to the platform host.</summary>
    Success = 0,

    /// <summary>The library could not be set up (no memory or threads).</summary>
    SetupFailed = -1,

    /// <summary>The app id is null or reads as 0: nothing is initialised.</summary>
    InvalidAppId = -10,

    /// <summary>
    /// The command line carries no "/pn" pipe name (the game was not started
    /// by a platform host): nothing is initialised.
    /// </summary>
    NoPipeName = -11,

    /// <summary>
    /// Initialised, but the host's pipe could not be opened; every request
    /// connects again by itself, and a later Initialize retries at once.
    /// </summary>
    PipeUnavailable = -12,
  }
}
