namespace ZVK.Solstice
{
  /// <summary>Where a scan looks for chunks.</summary>
  public enum ScanMode
  {
    /// <summary>Finds chunks at any offset.</summary>
    Rolling = 0,

    /// <summary>Looks only at the windows at offsets 0, n, 2n, ... of chunk length n.</summary>
    Aligned = 1,
  }
}
