namespace ZVK.Platform
{
  // What Platform.Initialize returns (zvk_PlatformInitializeWindows).
  public enum InitializeResult
  {
    // Initialised and connected to the platform host.
    Success = 0,
    // The library could not be set up (no memory or threads).
    SetupFailed = -1,
    // The app id is null or reads as 0: nothing is initialised.
    InvalidAppId = -10,
    // The command line carries no "/pn" pipe name: nothing is initialised.
    NoPipeName = -11,
    // Initialised, but the host's pipe could not be opened; every request
    // connects again by itself, and a later Initialize retries at once.
    PipeUnavailable = -12,
  }
}
