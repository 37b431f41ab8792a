// SolsticeNative's exports and records, as solstice/solstice_native.h
// declares them. The records have explicit offsets and sizes, so that they
// are right in 32- and 64-bit processes alike: on a 32-bit build a digest
// pointer is followed by four bytes of padding.
using System;
using System.Runtime.InteropServices;
using Microsoft.Win32.SafeHandles;

namespace ZVK.Solstice.Interop
{
  // One known chunk, 24 bytes.
  [StructLayout(LayoutKind.Explicit, Size = 24)]
  internal struct ChunkRecord
  {
    [FieldOffset(0)] internal ulong weakKey;
    [FieldOffset(8)] internal IntPtr digest;  // NUL-terminated digest text
    [FieldOffset(16)] internal ulong length;
  }

  // One chunk found in a file, 16 bytes.
  [StructLayout(LayoutKind.Explicit, Size = 16)]
  internal struct ChunkMatch
  {
    [FieldOffset(0)] internal IntPtr digest;  // a task allocator block, or null
    [FieldOffset(8)] internal ulong offset;
  }

  // Nonzero lets the scan go on.
  [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
  internal delegate byte ProgressCallback(ulong offset);

  internal static class SolsticeExports
  {
    internal const string Library = "SolsticeNative";

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern void InitializeWithChunks(int count, IntPtr records);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int ChunksInFile(SafeFileHandle file, ulong chunkLength, IntPtr matches,
                                            ProgressCallback progress, byte alignedOnly);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    [return: MarshalAs(UnmanagedType.U1)]
    internal static extern bool IsSSE42OrLater();

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern UIntPtr TestPassthrough(UIntPtr value);
  }
}
