// SolsticeNative's two small exports.
using System;
using ZVK.Solstice.Interop;

namespace ZVK.Solstice
{
  public static class SolsticeLibrary
  {
    // True when the processor reports SSE4.2. Asks the processor every time.
    public static bool IsSse42OrLater()
    {
      bool result = false;
      ChunkTable.Call(() => result = SolsticeExports.IsSSE42OrLater());
      return result;
    }

    // Returns `value` unchanged, through the library: a check of the binding.
    public static UIntPtr TestPassthrough(UIntPtr value)
    {
      UIntPtr result = UIntPtr.Zero;
      ChunkTable.Call(() => result = SolsticeExports.TestPassthrough(value));
      return result;
    }
  }
}
