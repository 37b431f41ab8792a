// The digest text of a chunk, as SolsticeNative writes and compares it: the
// SHA-256 digest of its bytes as 64 lowercase hexadecimal digits.
using System;
using System.Security.Cryptography;
using System.Text;

namespace ZVK.Solstice
{
  /// <summary>
  /// The digest text of a chunk, as SolsticeNative writes and compares it:
  /// the SHA-256 digest of its bytes as 64 lowercase hexadecimal digits.
  /// </summary>
  public static class DigestText
  {
    /// <summary>The digest text of all of <paramref name="data"/>.</summary>
    public static string Of(byte[] data)
    {
      if (data == null) throw new ArgumentNullException("data");
      return Of(data, 0, data.Length);
    }

    /// <summary>The digest text of <paramref name="count"/> bytes of <paramref name="data"/> from <paramref name="offset"/>.</summary>
    public static string Of(byte[] data, int offset, int count)
    {
      byte[] digest;
      using (SHA256 sha = SHA256.Create()) digest = sha.ComputeHash(data, offset, count);
      var text = new StringBuilder(64);
      foreach (byte b in digest) text.Append(b.ToString("x2"));
      return text.ToString();
    }
  }
}
