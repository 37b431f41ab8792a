// A C# launcher's install check through ZVK.Solstice: it loads the chunk
// table from a basis file (its pieces of N bytes and the short last one)
// and scans every file of a folder for them, with a progress bar, as a
// launcher checks an install against what it knows.
//
//   mono dotnet_launcher.exe [-b N] BASIS FOLDER      (N defaults to 65536)
using System;
using System.IO;
using System.Linq;
using ZVK.Solstice;

static class Launcher
{
  // Draws one file's progress on standard error, on the scanning thread.
  sealed class ProgressBar : IProgress<long>
  {
    readonly string name;
    readonly long size;
    readonly bool terminal = !Console.IsErrorRedirected;

    internal ProgressBar(string name, long size)
    {
      this.name = name;
      this.size = size;
    }

    public void Report(long offset)
    {
      if (!terminal) return;
      const int Width = 30;
      int filled = size == 0 ? Width : (int)(Math.Min(offset, size) * Width / size);
      Console.Error.Write("\r{0,-24} [{1}{2}]", name, new string('#', filled),
                          new string('.', Width - filled));
    }

    internal void Done()
    {
      if (terminal) Console.Error.Write("\r" + new string(' ', 60) + "\r");
    }
  }

  static int Main(string[] args)
  {
    int length = 65536;
    int at = 0;
    if (args.Length > 1 && args[0] == "-b")
    {
      length = int.Parse(args[1]);
      at = 2;
    }
    if (args.Length - at != 2 || length <= 0)
    {
      Console.Error.WriteLine("usage: dotnet_launcher [-b N] BASIS FOLDER");
      return 2;
    }
    string basis = args[at];
    string folder = args[at + 1];
    int chunks = 0;
    using (FileStream file = File.OpenRead(basis))
    {
      ChunkTable.Default.Add(Chunk.Split(file, length).Select(c =>
      {
        ++chunks;
        return c;
      }));
    }
    Console.WriteLine("dotnet launcher: {0} chunks of {1} bytes from {2}", chunks, length,
                      Path.GetFileName(basis));
    int total = 0;
    foreach (string path in Directory.GetFiles(folder).OrderBy(p => p, StringComparer.Ordinal))
    {
      using (FileStream file = File.OpenRead(path))
      {
        var bar = new ProgressBar(Path.GetFileName(path), file.Length);
        var found = Scanner.Scan(file, length, ScanMode.Rolling, bar);
        bar.Done();
        total += found.Count;
        Console.WriteLine("dotnet launcher: {0}: {1} known chunks{2}", Path.GetFileName(path),
                          found.Count,
                          found.Count == 0 ? "" : " (first at offset " + found[0].Offset + ")");
      }
    }
    Console.WriteLine("dotnet launcher: {0} known chunks in all", total);
    return 0;
  }
}
