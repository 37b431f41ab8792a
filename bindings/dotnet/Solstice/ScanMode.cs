namespace ZVK.Solstice
{
  public enum ScanMode
  {
    // Finds chunks at any offset.
    Rolling = 0,
    // Looks only at the windows at offsets 0, n, 2n, ...
    Aligned = 1,
  }
}
