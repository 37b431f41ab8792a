// A table of known chunks in SolsticeNative: the library's default table
// (ChunkTable.Default, the process-wide one), or a table of its own made
// with `new ChunkTable()` and freed with Dispose.
//
// Entries are only ever added; adding the same chunks twice gives each
// entry twice. They are numbered 0, 1, 2, ... in the order of adding: the
// every-chunk scan (FindEvery) reports them by these numbers. The library
// makes adds and scans of one table wait for each other (an add waits for
// the running scans, scans wait for a running add); scans run at once, and
// tables do not wait for each other.
//
// Dispose frees the table once no scan of it runs: a scan that runs on
// another thread (or whose progress handler disposes of the table) keeps
// it until the scan has returned. Afterwards every method but Dispose
// throws ObjectDisposedException. Disposing of the default table does
// nothing.
//
// Thread rule: every member may be called from any thread.
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Threading;
using ZVK.Interop;
using ZVK.Solstice.Interop;

namespace ZVK.Solstice
{
  /// <summary>
  /// A table of known chunks in SolsticeNative: the process-wide default
  /// table (<see cref="Default"/>), or a table of its own made with
  /// <see cref="ChunkTable()"/> and freed with <see cref="Dispose"/>.
  /// Entries are only ever added and are numbered 0, 1, 2, ... in the order
  /// of adding; adds wait for the table's running scans and scans for a
  /// running add. Every member may be called from any thread.
  /// </summary>
  public sealed class ChunkTable : IDisposable
  {
    // Adds go through the native call in batches of this many records.
    const int BatchSize = 4096;

    static readonly ChunkTable defaultTable = new ChunkTable(ChunkTableHandle.Default(), true);

    readonly ChunkTableHandle handle;
    readonly bool isDefault;

    /// <summary>A new, empty table of its own.</summary>
    /// <exception cref="OutOfMemoryException">The library could not make one.</exception>
    public ChunkTable()
    {
      ChunkTableHandle made = null;
      Call(() => made = TableExports.CreateChunkTable());
      if (made == null || made.IsInvalid)
      {
        throw new OutOfMemoryException("SolsticeNative could not make a chunk table");
      }
      handle = made;
    }

    ChunkTable(ChunkTableHandle handle, bool isDefault)
    {
      this.handle = handle;
      this.isDefault = isDefault;
    }

    /// <summary>
    /// The library's default table, which lives as long as the process (the
    /// table of <see cref="Scanner.Scan(FileStream, long, ScanMode, IProgress{long}, CancellationToken)"/>);
    /// disposing of it does nothing.
    /// </summary>
    public static ChunkTable Default
    {
      get { return defaultTable; }
    }

    internal ChunkTableHandle Handle
    {
      get
      {
        if (handle.IsClosed) throw new ObjectDisposedException("ChunkTable");
        return handle;
      }
    }

    /// <summary>The number of entries; while an add runs it may count some of its chunks.</summary>
    /// <exception cref="ObjectDisposedException">The table was disposed of.</exception>
    public long Count
    {
      get
      {
        ulong count = 0;
        Call(() => count = TableExports.CountChunksInTable(Handle));
        return (long)count;
      }
    }

    /// <summary>
    /// Adds the chunks, in order; the table copies every text. Adding the
    /// same chunks twice gives each entry twice.
    /// </summary>
    /// <param name="chunks">The chunks to add.</param>
    /// <exception cref="ArgumentNullException"><paramref name="chunks"/> is null.</exception>
    /// <exception cref="ArgumentException">A chunk is null.</exception>
    /// <exception cref="OutOfMemoryException">The library ran out of memory; the chunks before the one that failed are in the table.</exception>
    /// <exception cref="ObjectDisposedException">The table was disposed of.</exception>
    public void Add(IEnumerable<Chunk> chunks)
    {
      if (chunks == null) throw new ArgumentNullException("chunks");
      ChunkTableHandle table = Handle;
      var batch = new List<Chunk>(BatchSize);
      foreach (Chunk chunk in chunks)
      {
        if (chunk == null) throw new ArgumentException("a chunk is null", "chunks");
        batch.Add(chunk);
        if (batch.Count == BatchSize)
        {
          AddBatch(table, batch);
          batch.Clear();
        }
      }
      if (batch.Count > 0) AddBatch(table, batch);
    }

    /// <summary>
    /// Scans <paramref name="file"/> for the table's chunks, as
    /// <see cref="Scanner.Scan(FileStream, long, ScanMode, IProgress{long}, CancellationToken)"/>
    /// does for the default table.
    /// </summary>
    /// <param name="file">The file; the stream is left at its start.</param>
    /// <param name="chunkLength">The length of the table's full-size chunks.</param>
    /// <param name="mode">Where to look for chunks.</param>
    /// <param name="progress">Told the file offset of the current window after each block read; may be null.</param>
    /// <param name="cancellation">Stops the scan.</param>
    /// <returns>The matches in file order.</returns>
    public IReadOnlyList<ChunkMatch> Scan(FileStream file, long chunkLength,
                                         ScanMode mode = ScanMode.Rolling,
                                         IProgress<long> progress = null,
                                         CancellationToken cancellation =
                                             default(CancellationToken))
    {
      return Scanner.Scan(this, file, chunkLength, mode, progress, cancellation);
    }

    /// <summary>
    /// The every-chunk scan: every place in the file where any entry of the
    /// table occurs, overlapping or not, in file order and, at one offset,
    /// in the order of the entries. The whole file is scanned, whatever the
    /// stream's position, which is at the start again afterwards; progress
    /// and cancellation work as in <see cref="Scan"/>.
    /// </summary>
    /// <param name="file">The file.</param>
    /// <param name="chunkLength">The window length, 1 up to 2^32 - 1.</param>
    /// <param name="progress">Told the file offset of the current window after each block read; may be null.</param>
    /// <param name="cancellation">Stops the scan.</param>
    /// <returns>The hits.</returns>
    public IReadOnlyList<ChunkHit> FindEvery(FileStream file, long chunkLength,
                                             IProgress<long> progress = null,
                                             CancellationToken cancellation =
                                                 default(CancellationToken))
    {
      if (chunkLength <= 0 || chunkLength > uint.MaxValue)
      {
        throw new ArgumentOutOfRangeException("chunkLength", "must be from 1 to 2^32 - 1");
      }
      ChunkTableHandle table = Handle;
      return Scanner.OnWholeFile(file, progress, cancellation, (nativeFile, size, watcher) =>
      {
        var found = new List<ChunkHit>();
        Exception failure = null;
        ChunkHitCallback onHits = (context, hits, count) =>
        {
          // Nothing may unwind through the library's frames.
          try
          {
            for (int i = 0; i < (int)count; ++i)
            {
              IntPtr hit = hits + i * TableExports.HitSize;
              found.Add(new ChunkHit(Marshal.ReadInt64(hit), Marshal.ReadInt64(hit, 8)));
            }
            return 1;
          }
          catch (Exception e)
          {
            failure = e;
            return 0;
          }
        };
        ScanProgressCallback onBlock = null;
        if (watcher.Callback != null)
        {
          ProgressCallback report = watcher.Callback;
          onBlock = (context, offset) => report(offset);
        }
        long result = 0;
        Call(() => result = TableExports.EveryChunkInFile(table, nativeFile, (ulong)chunkLength,
                                                          onHits, onBlock, IntPtr.Zero));
        GC.KeepAlive(onHits);
        GC.KeepAlive(onBlock);
        if (failure != null) throw failure;
        if (result < 0) throw new OutOfMemoryException("SolsticeNative could not scan the file");
        return (IReadOnlyList<ChunkHit>)found.AsReadOnly();
      });
    }

    /// <summary>
    /// Frees a table of its own once no scan of it runs (a scan that runs
    /// keeps it until it returns); afterwards every member but this one
    /// throws <see cref="ObjectDisposedException"/>. Does nothing for
    /// <see cref="Default"/>.
    /// </summary>
    public void Dispose()
    {
      if (!isDefault) handle.Dispose();
    }

    static void AddBatch(ChunkTableHandle table, List<Chunk> batch)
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
        bool complete = false;
        Call(() => complete = TableExports.AddChunksToTable(table, batch.Count, records));
        if (!complete) throw new OutOfMemoryException("SolsticeNative ran out of memory");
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
