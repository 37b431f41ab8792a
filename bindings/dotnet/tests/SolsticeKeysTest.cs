// The weak key and digest text computed in C#, and the two small exports.
using System;
using System.IO;
using System.Text;
using NUnit.Framework;
using ZVK.Solstice;

namespace ZVK.Tests.Solstice
{
  [TestFixture]
  public class SolsticeKeysTest
  {
    [TestCase("", 0x0UL)]
    [TestCase("a", 0x061000061UL)]
    [TestCase("abc", 0x24A000126UL)]
    public void WeakKeyOfText(string text, ulong key)
    {
      Assert.AreEqual(key, WeakKey.Of(Encoding.ASCII.GetBytes(text)));
    }

    [Test]
    public void WeakKeyKeepsTheLow24BitsOfBothSums()
    {
      // 70000 bytes of 0xFF: A = 255 * 70000, B = 255 * 70000 * 70001 / 2.
      var bytes = new byte[70000];
      for (int i = 0; i < bytes.Length; ++i) bytes[i] = 0xFF;
      ulong a = 255UL * 70000 % (1UL << 24);
      ulong b = 255UL * 70000 * 70001 / 2 % (1UL << 24);
      Assert.AreEqual((b << 24) | a, WeakKey.Of(bytes));
      // A window inside a larger array.
      Assert.AreEqual(WeakKey.Of(Encoding.ASCII.GetBytes("abc")),
                      WeakKey.Of(Encoding.ASCII.GetBytes("xxabcyy"), 2, 3));
    }

    [TestCase("", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")]
    [TestCase("abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")]
    public void DigestTextIsLowercaseHex(string text, string digest)
    {
      Assert.AreEqual(digest, DigestText.Of(Encoding.ASCII.GetBytes(text)));
    }

    [Test]
    public void SplitGivesFullChunksAndTheShortLastOne()
    {
      byte[] basis = TestFiles.RandomBytes(2 * 100 + 30, 5);
      var chunks = new System.Collections.Generic.List<Chunk>(
          Chunk.Split(new MemoryStream(basis), 100));
      Assert.AreEqual(3, chunks.Count);
      Assert.AreEqual(new[] { 100L, 100L, 30L }, chunks.ConvertAll(c => c.Length).ToArray());
      Assert.AreEqual(DigestText.Of(basis, 100, 100), chunks[1].Digest);
      Assert.AreEqual(WeakKey.Of(basis, 200, 30), chunks[2].WeakKey);
      Assert.AreEqual(2, new System.Collections.Generic.List<Chunk>(
                             Chunk.Split(new MemoryStream(new byte[200]), 100)).Count);
    }

    [TestCase(0UL)]
    [TestCase(1UL)]
    [TestCase(0xFFFFFFFFUL)]
    [TestCase(0xFFFFFFFFFFFFFFFFUL)]
    public void PassthroughReturnsItsArgument(ulong value)
    {
      var pointer = new UIntPtr(value);
      Assert.AreEqual(pointer, SolsticeLibrary.TestPassthrough(pointer));
    }

    [Test]
    public void ProcessorCheckAgreesWithTheKernel()
    {
      bool listed = File.ReadAllText("/proc/cpuinfo").Contains(" sse4_2");
      Assert.AreEqual(listed, SolsticeLibrary.IsSse42OrLater());
    }
  }
}
