namespace ZVK.Solstice
{
  /// <summary>A place where the every-chunk scan found an entry of a table.</summary>
  public sealed class ChunkHit
  {
    /// <summary>A hit of entry <paramref name="entry"/> at <paramref name="offset"/>.</summary>
    /// <param name="offset">The file offset of the chunk's first byte.</param>
    /// <param name="entry">The entry's number in its table.</param>
    public ChunkHit(long offset, long entry)
    {
      Offset = offset;
      Entry = entry;
    }

    /// <summary>The file offset of the chunk's first byte, counted from the start of the file.</summary>
    public long Offset { get; private set; }

    /// <summary>The entry's number in its table: 0, 1, 2, ... in the order in which the chunks were added.</summary>
    public long Entry { get; private set; }
  }
}
