// SolsticeNative's table handles and its every-chunk scan, as
// solstice/solstice_native.h declares them. A table travels as a
// ChunkTableHandle, so that the marshaller holds a reference to it for the
// length of each call: a table disposed of while a scan runs is freed once
// that scan has returned.
using System;
using System.Runtime.InteropServices;
using Microsoft.Win32.SafeHandles;

namespace ZVK.Solstice.Interop
{
  // One native table. The default table is a handle of value zero that is
  // never released.
  internal sealed class ChunkTableHandle : SafeHandle
  {
    // For the marshaller, which makes the handle that CreateChunkTable returns.
    ChunkTableHandle() : base(IntPtr.Zero, true) {}

    ChunkTableHandle(bool ownsHandle) : base(IntPtr.Zero, ownsHandle) {}

    // The library's default table (a null table handle).
    internal static ChunkTableHandle Default()
    {
      return new ChunkTableHandle(false);
    }

    public override bool IsInvalid
    {
      get { return handle == IntPtr.Zero; }
    }

    // Runs only once no call holds the handle, so no scan of the table
    // runs and the library frees it.
    protected override bool ReleaseHandle()
    {
      return TableExports.FreeChunkTable(handle) == TableExports.TableFreed;
    }
  }

  // `count` ChunkHit records of 16 bytes: offset, then entry number.
  [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
  internal delegate byte ChunkHitCallback(IntPtr context, IntPtr hits, uint count);

  [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
  internal delegate byte ScanProgressCallback(IntPtr context, ulong offset);

  internal static class TableExports
  {
    internal const int TableFreed = 0;  // SOLSTICE_TABLE_FREED
    internal const int HitSize = 16;    // sizeof(ChunkHit)

    [DllImport(SolsticeExports.Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern ChunkTableHandle CreateChunkTable();

    [DllImport(SolsticeExports.Library, CallingConvention = CallingConvention.Cdecl)]
    [return: MarshalAs(UnmanagedType.U1)]
    internal static extern bool AddChunksToTable(ChunkTableHandle table, int count, IntPtr records);

    [DllImport(SolsticeExports.Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern ulong CountChunksInTable(ChunkTableHandle table);

    // Called by ChunkTableHandle.ReleaseHandle only.
    [DllImport(SolsticeExports.Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int FreeChunkTable(IntPtr table);

    [DllImport(SolsticeExports.Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int ChunksInFileWithTable(ChunkTableHandle table, SafeFileHandle file,
                                                     ulong chunkLength, IntPtr matches,
                                                     ProgressCallback progress, byte alignedOnly);

    [DllImport(SolsticeExports.Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern long EveryChunkInFile(ChunkTableHandle table, SafeFileHandle file,
                                                 ulong chunkLength, ChunkHitCallback found,
                                                 ScanProgressCallback progress, IntPtr context);
  }
}
