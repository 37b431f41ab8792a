// The size of a file and the rewinding of its handle, by the operating
// system's own calls: the scan reads from the handle's position, whatever a
// stream around it believes.
using System;
using System.ComponentModel;
using System.IO;
using System.Runtime.InteropServices;
using Microsoft.Win32.SafeHandles;
using ZVK.Interop;

namespace ZVK.Solstice.Interop
{
  internal static class FilePosition
  {
    // Moves the handle to the start of the file.
    internal static void Rewind(SafeFileHandle file)
    {
      if (NativeLibraryFile.IsWindows)
      {
        long ignored;
        if (!SetFilePointerEx(file, 0, out ignored, 0)) throw new Win32Exception();
      }
      else if (lseek64(file, 0, 0) < 0)
      {
        throw new IOException("lseek failed: errno " + Marshal.GetLastWin32Error());
      }
    }

    // The file's size in bytes.
    internal static long Size(SafeFileHandle file)
    {
      if (NativeLibraryFile.IsWindows)
      {
        long size;
        if (!GetFileSizeEx(file, out size)) throw new Win32Exception();
        return size;
      }
      long current = lseek64(file, 0, 1);
      long end = current < 0 ? -1 : lseek64(file, 0, 2);
      if (end < 0 || lseek64(file, current, 0) < 0)
      {
        throw new IOException("lseek failed: errno " + Marshal.GetLastWin32Error());
      }
      return end;
    }

    [DllImport("kernel32", SetLastError = true)]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool SetFilePointerEx(SafeFileHandle file, long distance, out long position,
                                        uint method);

    [DllImport("kernel32", SetLastError = true)]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool GetFileSizeEx(SafeFileHandle file, out long size);

    // The descriptor goes as the handle's pointer-sized value, whose low 32
    // bits the C int reads in either word size.
    [DllImport("libc", SetLastError = true)]
    static extern long lseek64(SafeFileHandle fd, long offset, int whence);
  }
}
