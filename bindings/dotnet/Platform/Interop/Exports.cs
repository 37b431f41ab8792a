// Picks the client library file of the process's word size: a 64-bit
// process loads LibZVKPlatform64, a 32-bit one LibZVKPlatform32.
using System;
using ZVK.Interop;

namespace ZVK.Platform.Interop
{
  internal static class Exports
  {
    static IClientExports api;

    // Loads the library on first use. Throws DllNotFoundException, naming
    // the file it looked for, while the library cannot be loaded.
    internal static IClientExports Api
    {
      get { return api ?? (api = Load()); }
    }

    internal static string LibraryName
    {
      get { return IntPtr.Size == 8 ? ClientExports64.Library : ClientExports32.Library; }
    }

    static IClientExports Load()
    {
      IClientExports candidate =
          IntPtr.Size == 8 ? (IClientExports)new ClientExports64() : new ClientExports32();
      try
      {
        // A call without effects binds the library now, so that a missing
        // file shows up here with its name and not deep inside a request.
        candidate.IsPlatformInitialized();
      }
      catch (DllNotFoundException e)
      {
        throw NativeLibraryFile.NotFound(LibraryName, "ZVK.Platform", e);
      }
      return candidate;
    }
  }
}
