// SolsticeNative's process-wide table of known chunks.
//
// Entries are only ever added, for as long as the library stays loaded;
// adding the same chunks twice gives each entry twice. The library allows
// no scan while chunks are added, so this binding makes them wait for each
// other: Add waits for running scans, and scans wait for a running Add
// (scans run at the same time as each other).
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Threading;
using ZVK.Interop;
using ZVK.Solstice.Interop;

namespace ZVK.Solstice
{
  /// <summary>
  /// SolsticeNative's process-wide table of known chunks. Entries are only
  /// ever added, for as long as the library stays loaded; adding waits for
  /// running scans, and scans wait for a running add.
  /// </summary>
  public static class ChunkTable
  {
    // Adds go through the native call in batches of this many records.
    const int BatchSize = 4096;

    internal static readonly ReaderWriterLockSlim Lock =
        new ReaderWriterLockSlim(LockRecursionPolicy.NoRecursion);

    /// <summary>
    /// Adds the chunks, in order. The table copies every text; when memory
    /// runs out inside the library the adding stops there, as the library
    /// does. Thread-safe.
    /// </summary>
    /// <exception cref="ArgumentNullException"><paramref name="chunks"/> is null.</exception>
    /// <exception cref="ArgumentException">A chunk is null.</exception>
    public static void Add(IEnumerable<Chunk> chunks)
    {
      if (chunks == null) throw new ArgumentNullException("chunks");
      var batch = new List<Chunk>(BatchSize);
      foreach (Chunk chunk in chunks)
      {
        if (chunk == null) throw new ArgumentException("a chunk is null", "chunks");
        batch.Add(chunk);
        if (batch.Count == BatchSize)
        {
          AddBatch(batch);
          batch.Clear();
        }
      }
      if (batch.Count > 0) AddBatch(batch);
    }

    static void AddBatch(List<Chunk> batch)
    {
      int recordSize = Marshal.SizeOf(typeof(ChunkRecord));
      IntPtr records = IntPtr.Zero;
      var texts = new List<IntPtr>(batch.Count);
      try
      {
        records = Marshal.AllocHGlobal(recordSize * batch.Count);
        for (int i = 0; i < batch.Count; ++i)
        {
          byte[] digest = Utf8Text.Terminated(batch[i].Digest);
          IntPtr text = Marshal.AllocHGlobal(digest.Length);
          texts.Add(text);
          Marshal.Copy(digest, 0, text, digest.Length);
          var record = new ChunkRecord
          {
            weakKey = batch[i].WeakKey,
            digest = text,
            length = (ulong)batch[i].Length,
          };
          Marshal.StructureToPtr(record, records + i * recordSize, false);
        }
        Lock.EnterWriteLock();
        try
        {
          Call(() => SolsticeExports.InitializeWithChunks(batch.Count, records));
        }
        finally
        {
          Lock.ExitWriteLock();
        }
      }
      finally
      {
        foreach (IntPtr text in texts) Marshal.FreeHGlobal(text);
        if (records != IntPtr.Zero) Marshal.FreeHGlobal(records);
      }
    }

    // Runs a native call, naming the file when the library cannot be loaded.
    internal static void Call(Action call)
    {
      try
      {
        call();
      }
      catch (DllNotFoundException e)
      {
        throw NativeLibraryFile.NotFound(SolsticeExports.Library, "ZVK.Solstice", e);
      }
    }
  }
}
