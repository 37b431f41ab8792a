// The file scan: finds the chunks of a ChunkTable in a file (Scanner.Scan:
// the default table's; ChunkTable.Scan and FindEvery: any table's).
//
// A scan always covers the whole file: it rewinds the handle to the start of
// the file first (the library reads from the handle's position but counts
// offsets from 0, so a stream left at its end would find nothing) and
// leaves it at the start afterwards. The file must not grow during the scan.
//
// Progress is reported on the scanning thread, synchronously, after each
// block read, with the file offset of the current window (a Progress<T>
// posts it on to its own context). When the token is cancelled the scan
// stops and Scan throws OperationCanceledException. When a progress handler
// throws, the scan stops, the library returns normally and frees its
// buffers, and then Scan rethrows that exception. Every digest block the
// library hands out is freed before Scan returns or throws.
//
// Thread rule: scans on several threads may run at once; ChunkTable.Add
// waits for them (the library makes it wait).
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.ExceptionServices;
using System.Runtime.InteropServices;
using System.Threading;
using Microsoft.Win32.SafeHandles;
using ZVK.Solstice.Interop;
using MatchRecord = ZVK.Solstice.Interop.ChunkMatch;

namespace ZVK.Solstice
{
  /// <summary>
  /// The file scan: finds the chunks of <see cref="ChunkTable.Default"/> in a
  /// file (<see cref="ChunkTable.Scan"/> does the same for any table). A scan covers the whole file (it rewinds the handle first and
  /// leaves it at the start); progress is reported on the scanning thread
  /// after each block read; cancelling stops the scan with
  /// <see cref="OperationCanceledException"/>; an exception of a progress
  /// handler stops the scan and is rethrown once the library has returned.
  /// Scans on several threads may run at once.
  /// </summary>
  public static class Scanner
  {
    /// <summary>
    /// Scans <paramref name="file"/> (open for reading) with windows of
    /// <paramref name="chunkLength"/> bytes (0 up to 2^32 - 1; the table's
    /// full-size chunks have that length).
    /// </summary>
    /// <param name="file">The file; the stream is left at its start.</param>
    /// <param name="chunkLength">The length of the table's full-size chunks.</param>
    /// <param name="mode">Where to look for chunks.</param>
    /// <param name="progress">Told the file offset of the current window after each block read; may be null.</param>
    /// <param name="cancellation">Stops the scan.</param>
    /// <returns>The matches in file order.</returns>
    public static IReadOnlyList<ChunkMatch> Scan(FileStream file, long chunkLength,
                                                 ScanMode mode = ScanMode.Rolling,
                                                 IProgress<long> progress = null,
                                                 CancellationToken cancellation =
                                                     default(CancellationToken))
    {
      return Scan(ChunkTable.Default, file, chunkLength, mode, progress, cancellation);
    }

    /// <summary>As <see cref="Scan(FileStream, long, ScanMode, IProgress{long}, CancellationToken)"/>, on an open file handle.</summary>
    /// <param name="file">The file handle, open for reading; left at the start of the file.</param>
    /// <param name="chunkLength">The length of the table's full-size chunks.</param>
    /// <param name="mode">Where to look for chunks.</param>
    /// <param name="progress">Told the file offset of the current window after each block read; may be null.</param>
    /// <param name="cancellation">Stops the scan.</param>
    /// <returns>The matches in file order.</returns>
    public static IReadOnlyList<ChunkMatch> Scan(SafeFileHandle file, long chunkLength,
                                                 ScanMode mode = ScanMode.Rolling,
                                                 IProgress<long> progress = null,
                                                 CancellationToken cancellation =
                                                     default(CancellationToken))
    {
      CheckChunkLength(chunkLength);
      ChunkTable table = ChunkTable.Default;
      return OnWholeFile(file, progress, cancellation,
                         (handle, size, watcher) => Run(table, handle, chunkLength, size, mode,
                                                        watcher));
    }

    internal static IReadOnlyList<ChunkMatch> Scan(ChunkTable table, FileStream file,
                                                   long chunkLength, ScanMode mode,
                                                   IProgress<long> progress,
                                                   CancellationToken cancellation)
    {
      CheckChunkLength(chunkLength);
      return OnWholeFile(file, progress, cancellation,
                         (handle, size, watcher) => Run(table, handle, chunkLength, size, mode,
                                                        watcher));
    }

    static void CheckChunkLength(long chunkLength)
    {
      if (chunkLength < 0 || chunkLength > uint.MaxValue)
      {
        throw new ArgumentOutOfRangeException("chunkLength", "must be below 2^32");
      }
    }

    // Runs a native scan, `body`, over the whole of `file`: with the handle
    // rewound to the start (and rewound again afterwards), the file's size
    // and the watcher of the progress and cancellation.
    internal static T OnWholeFile<T>(FileStream file, IProgress<long> progress,
                                     CancellationToken cancellation,
                                     Func<SafeFileHandle, long, ScanWatcher, T> body)
    {
      if (file == null) throw new ArgumentNullException("file");
      if (!file.CanRead) throw new ArgumentException("the stream cannot read", "file");
      file.Flush();
      try
      {
        return OnWholeFile(file.SafeFileHandle, progress, cancellation, body);
      }
      finally
      {
        // The stream's own idea of its position follows the handle's.
        file.Seek(0, SeekOrigin.Begin);
      }
    }

    internal static T OnWholeFile<T>(SafeFileHandle file, IProgress<long> progress,
                                     CancellationToken cancellation,
                                     Func<SafeFileHandle, long, ScanWatcher, T> body)
    {
      if (file == null) throw new ArgumentNullException("file");
      if (file.IsInvalid || file.IsClosed) throw new ArgumentException("invalid handle", "file");
      cancellation.ThrowIfCancellationRequested();
      var watcher = new ScanWatcher(progress, cancellation);
      T found;
      FilePosition.Rewind(file);
      try
      {
        found = body(file, FilePosition.Size(file), watcher);
      }
      finally
      {
        FilePosition.Rewind(file);
      }
      watcher.ThrowIfStopped();
      return found;
    }

    static IReadOnlyList<ChunkMatch> Run(ChunkTable table, SafeFileHandle file, long chunkLength,
                                         long size, ScanMode mode, ScanWatcher watcher)
    {
      // Room for floor(S / n) + 1 elements, as the library requires.
      long count = chunkLength == 0 ? 1 : size / chunkLength + 1;
      int elementSize = Marshal.SizeOf(typeof(MatchRecord));
      if (count > int.MaxValue / elementSize)
      {
        throw new ArgumentOutOfRangeException("chunkLength", "too many windows for one scan");
      }
      IntPtr matches = Marshal.AllocHGlobal((int)count * elementSize);
      try
      {
        // Every digest must start null (or be a block the library frees).
        for (long i = 0; i < count; ++i) Marshal.WriteInt64(matches, (int)i * elementSize, 0);
        int written = 0;
        ChunkTableHandle tableHandle = table.Handle;
        ChunkTable.Call(() => written = TableExports.ChunksInFileWithTable(
                                  tableHandle, file, (ulong)chunkLength, matches,
                                  watcher.Callback, (byte)(mode == ScanMode.Aligned ? 1 : 0)));
        var found = new List<ChunkMatch>(written);
        for (int i = 0; i < written && i < count; ++i)
        {
          var record = (MatchRecord)Marshal.PtrToStructure(matches + i * elementSize,
                                                           typeof(MatchRecord));
          found.Add(new ChunkMatch((long)record.offset, Marshal.PtrToStringAnsi(record.digest)));
        }
        return found.AsReadOnly();
      }
      finally
      {
        for (long i = 0; i < count; ++i)
        {
          IntPtr digest = Marshal.ReadIntPtr(matches, (int)i * elementSize);
          if (digest != IntPtr.Zero) Marshal.FreeCoTaskMem(digest);
        }
        Marshal.FreeHGlobal(matches);
      }
    }

    // The progress callback of one scan: reports, watches the token, and
    // keeps what a handler throws so that nothing unwinds through the
    // library's frames.
    internal sealed class ScanWatcher
    {
      readonly IProgress<long> progress;
      readonly CancellationToken cancellation;
      ExceptionDispatchInfo failure;

      internal ScanWatcher(IProgress<long> progress, CancellationToken cancellation)
      {
        this.progress = progress;
        this.cancellation = cancellation;
        if (progress != null || cancellation.CanBeCanceled) Callback = OnBlock;
      }

      // Null when there is nothing to report or watch; the delegate lives
      // as long as this object, which the scan holds.
      internal ProgressCallback Callback { get; private set; }

      byte OnBlock(ulong offset)
      {
        try
        {
          if (!cancellation.IsCancellationRequested && progress != null)
          {
            progress.Report((long)offset);
          }
          // A handler may have cancelled.
          return (byte)(cancellation.IsCancellationRequested ? 0 : 1);
        }
        catch (Exception e)
        {
          failure = ExceptionDispatchInfo.Capture(e);
          return 0;
        }
      }

      internal void ThrowIfStopped()
      {
        GC.KeepAlive(Callback);
        if (failure != null) failure.Throw();
        cancellation.ThrowIfCancellationRequested();
      }
    }
  }
}
