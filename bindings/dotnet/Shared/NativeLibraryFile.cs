// The file a library name stands for on this platform, for the message of a
// failed load. Compiled into each assembly.
using System;

namespace ZVK.Interop
{
  internal static class NativeLibraryFile
  {
    internal static bool IsWindows
    {
      get
      {
        PlatformID id = Environment.OSVersion.Platform;
        return id == PlatformID.Win32NT || id == PlatformID.Win32Windows;
      }
    }

    // "SolsticeNative" -> "SolsticeNative.dll" or "SolsticeNative.so".
    internal static string FileName(string library)
    {
      return library + (IsWindows ? ".dll" : ".so");
    }

    // The exception that replaces the runtime's own when `library` cannot be
    // loaded: it names the file and where it is looked for.
    internal static DllNotFoundException NotFound(string library, string assembly, Exception inner)
    {
      string file = FileName(library);
      string where = IsWindows
          ? "beside the program or on the DLL search path"
          : "beside " + assembly + ".dll (whose " + assembly + ".dll.config maps the name " + library +
                " to " + file + ") or as lib" + library + ".so on the library search path";
      return new DllNotFoundException(
          assembly + ": cannot load the native library " + file + " (" + IntPtr.Size * 8 +
              "-bit process); looked for it " + where + ".",
          inner);
    }
  }
}
