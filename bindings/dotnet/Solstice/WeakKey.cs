// The rolling weak key of a byte string, computed as SolsticeNative does:
// A is the sum of the bytes, B the sum of (k - i + 1) * xi for x1 ... xk,
// so the first byte weighs k and the last 1; both wrap and only their low
// 24 bits count. The key is ((B mod 2^24) << 24) | (A mod 2^24). The empty
// string has key 0 and "abc" has key 0x24A000126.
using System;

namespace ZVK.Solstice
{
  /// <summary>
  /// The rolling weak key of a byte string, computed as SolsticeNative does:
  /// A is the sum of the bytes, B the sum of (k - i + 1) * xi for x1 ... xk;
  /// the key is ((B mod 2^24) &lt;&lt; 24) | (A mod 2^24).
  /// </summary>
  public static class WeakKey
  {
    /// <summary>The weak key of all of <paramref name="data"/>.</summary>
    public static ulong Of(byte[] data)
    {
      if (data == null) throw new ArgumentNullException("data");
      return Of(data, 0, data.Length);
    }

    /// <summary>The weak key of <paramref name="count"/> bytes of <paramref name="data"/> from <paramref name="offset"/>.</summary>
    public static ulong Of(byte[] data, int offset, int count)
    {
      if (data == null) throw new ArgumentNullException("data");
      if (offset < 0 || count < 0 || offset > data.Length - count)
      {
        throw new ArgumentOutOfRangeException("count");
      }
      // B gains the running sum A once per byte, so each byte is counted
      // once for itself and once for every byte after it.
      uint a = 0, b = 0;
      for (int i = offset; i < offset + count; ++i)
      {
        unchecked
        {
          a += data[i];
          b += a;
        }
      }
      const uint mask = (1u << 24) - 1;
      return ((ulong)(b & mask) << 24) | (a & mask);
    }
  }
}
