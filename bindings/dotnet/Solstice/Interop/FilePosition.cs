// The size of a file and the rewinding of its handle, by the operating
// system's own calls: the scan reads from the handle's position, whatever a
// stream around it believes.
using System;
using System.ComponentModel;
using System.IO;
using System.Runtime.InteropServices;
using ZVK.Interop;

namespace ZVK.Solstice.Interop
{
  internal static class FilePosition
  {
    // Moves the handle to the start of the file.
    internal static void Rewind(IntPtr file)
    {
      if (NativeLibraryFile.IsWindows)
      {
        long ignored;
        if (!SetFilePointerEx(file, 0, out ignored, 0)) throw new Win32Exception();
      }
      else if (lseek64(file.ToInt32(), 0, 0) < 0)
      {
        throw new IOException("lseek failed: errno " + Marshal.GetLastWin32Error());
      }
    }

    // The file's size in bytes.
    internal static long Size(IntPtr file)
    {
      if (NativeLibraryFile.IsWindows)
      {
        long size;
        if (!GetFileSizeEx(file, out size)) throw new Win32Exception();
        return size;
      }
      int fd = file.ToInt32();
      long current = lseek64(fd, 0, 1);
      long end = current < 0 ? -1 : lseek64(fd, 0, 2);
      if (end < 0 || lseek64(fd, current, 0) < 0)
      {
        throw new IOException("lseek failed: errno " + Marshal.GetLastWin32Error());
      }
      return end;
    }

    [DllImport("kernel32", SetLastError = true)]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool SetFilePointerEx(IntPtr file, long distance, out long position, uint method);

    [DllImport("kernel32", SetLastError = true)]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool GetFileSizeEx(IntPtr file, out long size);

    [DllImport("libc", SetLastError = true)]
    static extern long lseek64(int fd, long offset, int whence);
  }
}
