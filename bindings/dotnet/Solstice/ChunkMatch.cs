namespace ZVK.Solstice
{
  // A chunk found in a file.
  public sealed class ChunkMatch
  {
    public ChunkMatch(long offset, string digest)
    {
      Offset = offset;
      Digest = digest;
    }

    // The file offset of the chunk's first byte, counted from the start of
    // the file.
    public long Offset { get; private set; }

    // The chunk's digest text; null when the library could not allocate it.
    public string Digest { get; private set; }
  }
}
