// A known chunk for the table: its weak key, digest text and length.
using System;
using System.Collections.Generic;
using System.IO;

namespace ZVK.Solstice
{
  /// <summary>A known chunk for the <see cref="ChunkTable"/>: its weak key, digest text and length.</summary>
  public sealed class Chunk
  {
    /// <summary>A chunk of these parts.</summary>
    /// <exception cref="ArgumentNullException"><paramref name="digest"/> is null.</exception>
    /// <exception cref="ArgumentOutOfRangeException"><paramref name="length"/> is negative.</exception>
    public Chunk(ulong weakKey, string digest, long length)
    {
      if (digest == null) throw new ArgumentNullException("digest");
      if (length < 0) throw new ArgumentOutOfRangeException("length");
      WeakKey = weakKey;
      Digest = digest;
      Length = length;
    }

    /// <summary>The rolling weak key (<see cref="Solstice.WeakKey"/>).</summary>
    public ulong WeakKey { get; private set; }

    /// <summary>The digest text, compared exactly: use <see cref="DigestText"/>'s lowercase form.</summary>
    public string Digest { get; private set; }

    /// <summary>The chunk's length in bytes.</summary>
    public long Length { get; private set; }

    /// <summary>The chunk of these bytes.</summary>
    public static Chunk Of(byte[] data, int offset, int count)
    {
      return new Chunk(Solstice.WeakKey.Of(data, offset, count),
                       DigestText.Of(data, offset, count), count);
    }

    /// <summary>
    /// The chunks of a basis: its pieces of <paramref name="chunkLength"/>
    /// bytes from the stream's position on, and the shorter last one (none for
    /// an empty rest). Reads the stream lazily, as the sequence is walked.
    /// </summary>
    public static IEnumerable<Chunk> Split(Stream basis, int chunkLength)
    {
      if (basis == null) throw new ArgumentNullException("basis");
      if (chunkLength <= 0) throw new ArgumentOutOfRangeException("chunkLength");
      return SplitLazily(basis, chunkLength);
    }

    static IEnumerable<Chunk> SplitLazily(Stream basis, int chunkLength)
    {
      byte[] buffer = new byte[chunkLength];
      for (;;)
      {
        int filled = 0;
        int read;
        while (filled < chunkLength && (read = basis.Read(buffer, filled, chunkLength - filled)) > 0)
        {
          filled += read;
        }
        if (filled == 0) yield break;
        yield return Of(buffer, 0, filled);
        if (filled < chunkLength) yield break;
      }
    }
  }
}
