namespace ZVK.Solstice
{
  /// <summary>A chunk found in a file by <see cref="Scanner.Scan(System.IO.FileStream, long, ScanMode, System.IProgress{long}, System.Threading.CancellationToken)"/>.</summary>
  public sealed class ChunkMatch
  {
    /// <summary>A match at <paramref name="offset"/> of the chunk with this digest text.</summary>
    public ChunkMatch(long offset, string digest)
    {
      Offset = offset;
      Digest = digest;
    }

    /// <summary>The file offset of the chunk's first byte, counted from the start of the file.</summary>
    public long Offset { get; private set; }

    /// <summary>The chunk's digest text; null when the library could not allocate it.</summary>
    public string Digest { get; private set; }
  }
}
