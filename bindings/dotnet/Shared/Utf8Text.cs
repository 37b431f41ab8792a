// Texts across the native boundary: the libraries take and give
// NUL-terminated byte strings and change no encoding, so the binding
// speaks UTF-8 on every platform (the marshaller's own string conversion is
// the ANSI code page on Windows and would also free returned texts).
// Compiled into each assembly.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace ZVK.Interop
{
  internal static class Utf8Text
  {
    static readonly UTF8Encoding Encoding = new UTF8Encoding(false, false);

    // `text` as UTF-8 with a terminating zero byte; null for null.
    internal static byte[] Terminated(string text)
    {
      if (text == null) return null;
      byte[] bytes = new byte[Encoding.GetByteCount(text) + 1];
      Encoding.GetBytes(text, 0, text.Length, bytes, 0);
      return bytes;
    }

    // `text` as UTF-8 without a terminator (for pointer-and-length calls).
    internal static byte[] Bytes(string text)
    {
      return text == null ? new byte[0] : Encoding.GetBytes(text);
    }

    // The first `length` bytes of `buffer`, up to a zero byte among them.
    internal static string Decode(byte[] buffer, int length)
    {
      int end = Array.IndexOf(buffer, (byte)0, 0, length);
      return Encoding.GetString(buffer, 0, end < 0 ? length : end);
    }

    // A NUL-terminated text that the caller does not own (a static name, a
    // log line); null for a null pointer. Never frees it.
    internal static string FromPointer(IntPtr text)
    {
      if (text == IntPtr.Zero) return null;
      int length = 0;
      while (Marshal.ReadByte(text, length) != 0) ++length;
      byte[] bytes = new byte[length];
      Marshal.Copy(text, bytes, 0, length);
      return Encoding.GetString(bytes);
    }

    // One text accessor under the length-first rule: ask with no buffer for
    // the length n, then pass n + 1 bytes. A text that grew in between is
    // asked for again.
    internal static string Read(Func<byte[], UIntPtr, UIntPtr> accessor)
    {
      ulong length = (ulong)accessor(null, UIntPtr.Zero);
      for (;;)
      {
        if (length == 0) return string.Empty;
        if (length >= int.MaxValue) throw new OverflowException("text of " + length + " bytes");
        byte[] buffer = new byte[(int)length + 1];
        ulong now = (ulong)accessor(buffer, new UIntPtr((ulong)buffer.Length));
        if (now <= length) return Decode(buffer, (int)now);
        length = now;
      }
    }
  }
}
