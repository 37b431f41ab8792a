// Tables of their own through the binding: separate from each other and
// from the default table, counted, freed by Dispose (also while a scan of
// them runs), and the every-chunk scan with its overlapping hits.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using NUnit.Framework;
using ZVK.Solstice;

namespace ZVK.Tests.Solstice
{
  [TestFixture]
  public class SolsticeTableTest
  {
    const int N = 1024;
    readonly List<string> files = new List<string>();

    [TestFixtureTearDown]
    public void RemoveTheFiles()
    {
      foreach (string f in files) File.Delete(f);
    }

    string Written(params byte[][] parts)
    {
      string path = TestFiles.Write(parts.SelectMany(p => p).ToArray());
      files.Add(path);
      return path;
    }

    static FileStream Open(string path)
    {
      return new FileStream(path, FileMode.Open, FileAccess.Read);
    }

    static byte[] Slice(byte[] bytes, int offset, int count)
    {
      var slice = new byte[count];
      Array.Copy(bytes, offset, slice, 0, count);
      return slice;
    }

    [Test]
    public void TablesOfTheirOwnAreSeparate()
    {
      byte[] x = TestFiles.RandomBytes(N, 501);
      byte[] y = TestFiles.RandomBytes(N, 502);
      string path = Written(y, x);
      using (var a = new ChunkTable())
      using (var b = new ChunkTable())
      {
        a.Add(new[] { Chunk.Of(x, 0, N) });
        b.Add(new[] { Chunk.Of(y, 0, N), Chunk.Of(y, 0, N) });
        Assert.AreEqual(1, a.Count);
        Assert.AreEqual(2, b.Count);
        using (FileStream file = Open(path))
        {
          CollectionAssert.AreEqual(new long[] { N }, a.Scan(file, N).Select(m => m.Offset));
          CollectionAssert.AreEqual(new long[] { 0 }, b.Scan(file, N).Select(m => m.Offset));
          // Neither chunk is in the default table.
          CollectionAssert.IsEmpty(Scanner.Scan(file, N));
          CollectionAssert.IsEmpty(ChunkTable.Default.Scan(file, N));
        }
      }
    }

    [Test]
    public void FindEveryReportsOverlappingChunksInFileOrder()
    {
      byte[] data = TestFiles.RandomBytes(3 * N, 503);
      using (var table = new ChunkTable())
      {
        // Two files' cuts of the same bytes: at 0, N, 2N and at 100, N + 100.
        table.Add(new[] { 0, N, 2 * N, 100, N + 100 }.Select(at => Chunk.Of(data, at, N)));
        table.Add(new[] { Chunk.Of(data, 0, N) });  // entry 5, the same as entry 0
        string path = Written(data);
        using (FileStream file = Open(path))
        {
          file.Seek(10, SeekOrigin.Begin);  // the whole file is scanned anyway
          IReadOnlyList<ChunkHit> hits = table.FindEvery(file, N);
          CollectionAssert.AreEqual(new long[] { 0, 0, 100, N, N + 100, 2 * N },
                                    hits.Select(h => h.Offset));
          CollectionAssert.AreEqual(new long[] { 0, 5, 3, 1, 4, 2 }, hits.Select(h => h.Entry));
          Assert.AreEqual(0, file.Position);
        }
      }
    }

    [Test]
    public void DisposeFreesTheTableOnceItsScanHasReturned()
    {
      byte[] x = TestFiles.RandomBytes(N, 504);
      // Several blocks of 1 MiB, so that progress is reported.
      string path = Written(TestFiles.RandomBytes(3 << 20, 505), x);
      var table = new ChunkTable();
      table.Add(new[] { Chunk.Of(x, 0, N) });
      int reports = 0;
      var progress = new Reporter(offset =>
      {
        if (reports++ == 0) table.Dispose();  // while the scan runs
      });
      using (FileStream file = Open(path))
      {
        IReadOnlyList<ChunkHit> hits = table.FindEvery(file, N, progress);
        Assert.Greater(reports, 1);
        CollectionAssert.AreEqual(new long[] { 3 << 20 }, hits.Select(h => h.Offset));
        Assert.Throws<ObjectDisposedException>(() => table.FindEvery(file, N));
        Assert.Throws<ObjectDisposedException>(() => table.Add(new[] { Chunk.Of(x, 0, N) }));
        Assert.Throws<ObjectDisposedException>(() => { long unused = table.Count; });
      }
      table.Dispose();  // twice is harmless
      ChunkTable.Default.Dispose();  // does nothing
      Assert.GreaterOrEqual(ChunkTable.Default.Count, 0);
    }

    // Reports synchronously, on the scanning thread (Progress<T> would post).
    sealed class Reporter : IProgress<long>
    {
      readonly Action<long> report;
      internal Reporter(Action<long> report)
      {
        this.report = report;
      }
      public void Report(long value)
      {
        report(value);
      }
    }
  }
}
