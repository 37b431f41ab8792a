// CaptureProbe for a .NET launcher: does desktop duplication work here?
using System;
using System.IO;
using System.Runtime.InteropServices;
using ZVK.Interop;

namespace ZVK.CaptureProbe
{
  /// <summary>
  /// CaptureProbe for a launcher: whether desktop duplication works on this
  /// machine, with each failing step logged to <see cref="LogFileName"/>.
  /// </summary>
  public static class DesktopDuplication
  {
    const string Library = "CaptureProbe";

    /// <summary>The log's file name: each failing step of a probe appends one line to it.</summary>
    public const string LogFileName = "ZVCaptureWrapper.txt";

    /// <summary>
    /// Whether desktop duplication works for output 0 of graphics adapter 0.
    /// Every call repeats every step and holds nothing afterwards; any thread.
    /// </summary>
    /// <exception cref="DllNotFoundException">The native library cannot be loaded; the message names the file.</exception>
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

    /// <summary>
    /// Where the log is, as a full path: the first failure in the process
    /// creates it (truncating an older one) in the working directory of that
    /// moment, so this is right as long as the working directory has not
    /// changed since.
    /// </summary>
    public static string LogPath
    {
      get { return Path.Combine(Environment.CurrentDirectory, LogFileName); }
    }

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    [return: MarshalAs(UnmanagedType.U1)]
    static extern bool canDuplicateOutput();
  }
}
