// CaptureProbe for a .NET launcher: does desktop duplication work here?
using System;
using System.IO;
using System.Runtime.InteropServices;
using ZVK.Interop;

namespace ZVK.CaptureProbe
{
  public static class DesktopDuplication
  {
    const string Library = "CaptureProbe";

    // The log's file name: each failing step of a probe appends one line to
    // it.
    public const string LogFileName = "ZVCaptureWrapper.txt";

    // Whether desktop duplication works for output 0 of graphics adapter 0.
    // Every call repeats every step and holds nothing afterwards. Any
    // thread. Throws DllNotFoundException, naming the file, when the library
    // cannot be loaded.
    public static bool IsSupported()
    {
      try
      {
        return canDuplicateOutput();
      }
      catch (DllNotFoundException e)
      {
        throw NativeLibraryFile.NotFound(Library, "ZVK.CaptureProbe", e);
      }
    }

    // Where the log is, as a full path: the first failure in the process
    // creates it (truncating an older one) in the working directory of that
    // moment, so this is right as long as the working directory has not
    // changed since.
    public static string LogPath
    {
      get { return Path.Combine(Environment.CurrentDirectory, LogFileName); }
    }

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    [return: MarshalAs(UnmanagedType.U1)]
    static extern bool canDuplicateOutput();
  }
}
