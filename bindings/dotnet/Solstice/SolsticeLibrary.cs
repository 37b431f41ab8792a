// SolsticeNative's two small exports.
using System;
using ZVK.Solstice.Interop;

namespace ZVK.Solstice
{
  /// <summary>SolsticeNative's two small exports.</summary>
  public static class SolsticeLibrary
  {
    /// <summary>True when the processor reports SSE4.2; asks the processor every time.</summary>
    public static bool IsSse42OrLater()
    {
      bool result = false;
      ChunkTable.Call(() => result = SolsticeExports.IsSSE42OrLater());
      return result;
    }

    /// <summary>Returns <paramref name="value"/> unchanged, through the library: a check of the binding.</summary>
    public static UIntPtr TestPassthrough(UIntPtr value)
    {
      UIntPtr result = UIntPtr.Zero;
      ChunkTable.Call(() => result = SolsticeExports.TestPassthrough(value));
      return result;
    }
  }
}
