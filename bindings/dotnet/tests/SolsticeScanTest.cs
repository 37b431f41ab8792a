// The scan through the binding against chunks planted in files: both modes,
// a stream that is not at its start, progress, cancellation, a throwing
// progress handler (and the memory of fifty such scans), and the table
// used from several threads.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Threading;
using Microsoft.Win32.SafeHandles;
using NUnit.Framework;
using ZVK.Solstice;

namespace ZVK.Tests.Solstice
{
  [TestFixture]
  public class SolsticeScanTest
  {
    const int N = 4096;
    byte[] basis;  // ten full chunks and a short one of 1000 bytes
    string target;
    long[] plantedOffsets;
    string[] plantedDigests;
    readonly List<string> files = new List<string>();

    byte[] Piece(int index)
    {
      int length = index == 10 ? 1000 : N;
      var piece = new byte[length];
      Array.Copy(basis, index * N, piece, 0, length);
      return piece;
    }

    string Planted(params object[] parts)
    {
      var bytes = new List<byte>();
      foreach (object part in parts) bytes.AddRange(part as byte[] ?? Piece((int)part));
      string path = TestFiles.Write(bytes.ToArray());
      files.Add(path);
      return path;
    }

    [TestFixtureSetUp]
    public void LoadTheTable()
    {
      basis = TestFiles.RandomBytes(10 * N + 1000, 1);
      ChunkTable.Default.Add(Chunk.Split(new MemoryStream(basis), N));
      byte[] noise1 = TestFiles.RandomBytes(100, 2);
      byte[] noise2 = TestFiles.RandomBytes(50, 3);
      // noise, chunk 3, noise, chunks 7 and 8, the short chunk at the end.
      target = Planted(noise1, 3, noise2, 7, 8, 10);
      plantedOffsets = new long[] { 100, 100 + N + 50, 100 + 2 * N + 50, 100 + 3 * N + 50 };
      plantedDigests = new[] { 3, 7, 8, 10 }.Select(i => DigestText.Of(Piece(i))).ToArray();
    }

    [TestFixtureTearDown]
    public void RemoveTheFiles()
    {
      foreach (string f in files) File.Delete(f);
    }

    static FileStream Open(string path)
    {
      return new FileStream(path, FileMode.Open, FileAccess.Read);
    }

    void AssertPlanted(IReadOnlyList<ChunkMatch> matches)
    {
      CollectionAssert.AreEqual(plantedOffsets, matches.Select(m => m.Offset));
      CollectionAssert.AreEqual(plantedDigests, matches.Select(m => m.Digest));
    }

    [Test]
    public void RollingScanFindsThePlantedChunks()
    {
      using (FileStream file = Open(target)) AssertPlanted(Scanner.Scan(file, N));
    }

    [Test]
    public void AlignedScanLooksOnlyAtMultiplesOfTheLength()
    {
      string path = Planted(0, 1, new byte[5], 2);
      using (FileStream file = Open(path))
      {
        CollectionAssert.AreEqual(new long[] { 0, N },
                                  Scanner.Scan(file, N, ScanMode.Aligned).Select(m => m.Offset));
        CollectionAssert.AreEqual(new long[] { 0, N, 2 * N + 5 },
                                  Scanner.Scan(file, N, ScanMode.Rolling).Select(m => m.Offset));
      }
    }

    [Test]
    public void StreamNotAtItsStartIsScannedWholeAndLeftAtTheStart()
    {
      using (FileStream file = Open(target))
      {
        file.Seek(N + 7, SeekOrigin.Begin);
        file.ReadByte();
        AssertPlanted(Scanner.Scan(file, N));
        Assert.AreEqual(0, file.Position);
        // Again, without rewinding by hand; and through the handle.
        file.Seek(0, SeekOrigin.End);
        AssertPlanted(Scanner.Scan(file, N));
        file.Seek(200, SeekOrigin.Begin);
        AssertPlanted(Scanner.Scan(file.SafeFileHandle, N));
        Assert.AreEqual(0, file.Position);
        // The stream reads from the start again.
        Assert.AreEqual(TestFiles.RandomBytes(100, 2)[0], file.ReadByte());
      }
    }

    sealed class Recorder : IProgress<long>
    {
      internal readonly List<long> Offsets = new List<long>();
      internal Action<long> Then;

      public void Report(long offset)
      {
        Offsets.Add(offset);
        if (Then != null) Then(offset);
      }
    }

    [Test]
    public void ProgressReportsOffsetsInOrder()
    {
      var progress = new Recorder();
      using (FileStream file = Open(target)) AssertPlanted(Scanner.Scan(file, N, progress: progress));
      Assert.IsNotEmpty(progress.Offsets);
      CollectionAssert.IsOrdered(progress.Offsets);
      Assert.LessOrEqual(progress.Offsets.Last(), new FileInfo(target).Length);
    }

    [Test]
    public void CancellationStopsTheScan()
    {
      using (var source = new CancellationTokenSource())
      using (FileStream file = Open(target))
      {
        var progress = new Recorder { Then = _ => source.Cancel() };
        Assert.Throws<OperationCanceledException>(
            () => Scanner.Scan(file, N, progress: progress, cancellation: source.Token));
        Assert.AreEqual(1, progress.Offsets.Count, "reports after the cancellation");
        // Cancelled before the start: nothing is read.
        progress.Offsets.Clear();
        Assert.Throws<OperationCanceledException>(
            () => Scanner.Scan(file, N, progress: progress, cancellation: source.Token));
        Assert.IsEmpty(progress.Offsets);
        // The stream is usable afterwards.
        AssertPlanted(Scanner.Scan(file, N));
      }
    }

    [Test]
    public void ExceptionInAProgressHandlerReachesTheCallerAndLeaksNothing()
    {
      // Scans of 1 MiB windows: two 1 MiB buffers each, which a handler's
      // exception unwinding through the library would leak.
      const int Mi = 1 << 20;
      string big = Planted(TestFiles.RandomBytes(4 * Mi, 9));
      var progress = new Recorder { Then = _ => { throw new InvalidOperationException("bad bar"); } };
      Func<long> resident = () =>
      {
        using (Process self = Process.GetCurrentProcess()) return self.WorkingSet64;
      };
      using (FileStream file = Open(big))
      {
        for (int i = 0; i < 5; ++i)
        {
          Assert.Throws<InvalidOperationException>(() => Scanner.Scan(file, Mi, progress: progress));
        }
        GC.Collect();
        long before = resident();
        for (int i = 0; i < 50; ++i)
        {
          var e = Assert.Throws<InvalidOperationException>(
              () => Scanner.Scan(file, Mi, progress: progress));
          Assert.AreEqual("bad bar", e.Message);
        }
        GC.Collect();
        long growth = resident() - before;
        Console.WriteLine("resident memory over 50 scans that a progress handler stopped: " +
                          "{0:+#,0;-#,0;0} bytes", growth);
        // A leak of the scan's buffers would be 100 MiB.
        Assert.Less(growth, 16L * Mi);
        Assert.AreEqual(55, progress.Offsets.Count, "one report per scan");
        // The stream and the table still work.
        Assert.IsEmpty(Scanner.Scan(file, Mi));
      }
    }

    [Test]
    public void TableAddsAndScansOnSeveralThreads()
    {
      const int Adders = 4;
      const int Scanners = 4;
      var own = new string[Adders];
      var ownDigests = new string[Adders][];
      var failures = new List<Exception>();
      var threads = new List<Thread>();
      for (int t = 0; t < Adders; ++t)
      {
        int seed = 100 + t;
        threads.Add(new Thread(() =>
        {
          try
          {
            for (int round = 0; round < 20; ++round)
            {
              byte[] mine = TestFiles.RandomBytes(2 * N, seed * 1000 + round);
              ChunkTable.Default.Add(Chunk.Split(new MemoryStream(mine), N));
            }
          }
          catch (Exception e)
          {
            lock (failures) failures.Add(e);
          }
        }));
      }
      for (int t = 0; t < Scanners; ++t)
      {
        threads.Add(new Thread(() =>
        {
          try
          {
            for (int round = 0; round < 20; ++round)
            {
              using (FileStream file = Open(target)) AssertPlanted(Scanner.Scan(file, N));
            }
          }
          catch (Exception e)
          {
            lock (failures) failures.Add(e);
          }
        }));
      }
      foreach (Thread t in threads) t.Start();
      foreach (Thread t in threads) Assert.IsTrue(t.Join(120000));
      CollectionAssert.IsEmpty(failures);
      // Every adder's chunks are in the table.
      for (int t = 0; t < Adders; ++t)
      {
        byte[] last = TestFiles.RandomBytes(2 * N, (100 + t) * 1000 + 19);
        own[t] = Planted(new byte[3], last);
        ownDigests[t] = new[] { DigestText.Of(last, 0, N), DigestText.Of(last, N, N) };
        using (FileStream file = Open(own[t]))
        {
          IReadOnlyList<ChunkMatch> found = Scanner.Scan(file, N);
          CollectionAssert.AreEqual(new long[] { 3, 3 + N }, found.Select(m => m.Offset));
          CollectionAssert.AreEqual(ownDigests[t], found.Select(m => m.Digest));
        }
      }
    }
  }
}
