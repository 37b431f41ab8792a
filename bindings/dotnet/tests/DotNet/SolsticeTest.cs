// ZVK.Solstice and ZVK.CaptureProbe under .NET's marshaller: the chunk
// records in, the match records and their task-allocator texts out, the
// progress callback, the file handle and the one-byte bools.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Threading;
using Xunit;
using ZVK.CaptureProbe;
using ZVK.Solstice;

namespace ZVK.Tests.DotNet
{
  public class SolsticeTest
  {
    sealed class Recorder : IProgress<long>
    {
      internal readonly List<long> Offsets = new List<long>();
      internal Action<long> OnReport = offset => { };

      public void Report(long value)
      {
        Offsets.Add(value);
        OnReport(value);
      }
    }

    static string Write(byte[] bytes)
    {
      string path = Path.GetTempFileName();
      File.WriteAllBytes(path, bytes);
      return path;
    }

    [Fact]
    public void ScanFindsAddedChunksAndReportsProgress()
    {
      // A basis of four 1000-byte chunks from a fixed seed, and a target
      // that holds its second and fourth chunk after 7 other bytes.
      var basis = new byte[4000];
      new Random(2125).NextBytes(basis);
      ChunkTable.Default.Add(Chunk.Split(new MemoryStream(basis), 1000));
      var target = new byte[7 + 2000];
      Array.Copy(basis, 1000, target, 7, 1000);
      Array.Copy(basis, 3000, target, 1007, 1000);
      string path = Write(target);
      try
      {
        using (var file = new FileStream(path, FileMode.Open, FileAccess.Read))
        {
          file.Seek(100, SeekOrigin.Begin);
          var progress = new Recorder();
          IReadOnlyList<ChunkMatch> matches = Scanner.Scan(file, 1000, ScanMode.Rolling, progress);
          Assert.Equal(new[] { 7L, 1007L }, matches.Select(m => m.Offset));
          Assert.Equal(new[] { DigestText.Of(basis, 1000, 1000), DigestText.Of(basis, 3000, 1000) },
                       matches.Select(m => m.Digest));
          Assert.NotEmpty(progress.Offsets);
          Assert.Equal(0, file.Position);
          // Aligned windows only: the chunks at 7 and 1007 are not found.
          Assert.Empty(Scanner.Scan(file, 1000, ScanMode.Aligned));
        }
      }
      finally
      {
        File.Delete(path);
      }
    }

    [Fact]
    public void AHandlersExceptionStopsTheScanAndComesBack()
    {
      string path = Write(new byte[1 << 20]);
      try
      {
        using (var file = new FileStream(path, FileMode.Open, FileAccess.Read))
        {
          var progress = new Recorder { OnReport = offset => throw new InvalidDataException("stop") };
          Assert.Throws<InvalidDataException>(() => Scanner.Scan(file, 1000, progress: progress));
          Assert.Single(progress.Offsets);
          var cancelled = new CancellationTokenSource();
          cancelled.Cancel();
          Assert.Throws<OperationCanceledException>(
              () => Scanner.Scan(file, 1000, cancellation: cancelled.Token));
        }
      }
      finally
      {
        File.Delete(path);
      }
    }

    [Fact]
    public void SmallExportsAndTheProbeAnswer()
    {
      Assert.Equal(new UIntPtr(0xFEEDu), SolsticeLibrary.TestPassthrough(new UIntPtr(0xFEEDu)));
      // Whatever the processor is, the answer is a clean bool, the same twice.
      Assert.Equal(SolsticeLibrary.IsSse42OrLater(), SolsticeLibrary.IsSse42OrLater());
      Assert.Equal(0x24A000126UL, WeakKey.Of(new byte[] { (byte)'a', (byte)'b', (byte)'c' }));
      bool supported = DesktopDuplication.IsSupported();
      Assert.Equal(supported, DesktopDuplication.IsSupported());
    }
  }
}
