// What the tests share: the build's bin directory (where the assemblies,
// the native libraries and the helper programs lie), scratch files and
// child processes.
using System;
using System.Diagnostics;
using System.IO;

namespace ZVK.Tests
{
  internal static class TestFiles
  {
    internal static string BinDirectory
    {
      get { return Path.GetDirectoryName(typeof(TestFiles).Assembly.Location); }
    }

    internal static string Bin(string name)
    {
      return Path.Combine(BinDirectory, name);
    }

    // A new file in the system's temporary folder holding `bytes`.
    internal static string Write(byte[] bytes)
    {
      string path = Path.GetTempFileName();
      File.WriteAllBytes(path, bytes);
      return path;
    }

    // Runs a program to its end; its exit status and standard output.
    internal static int Run(string program, string arguments, out string output)
    {
      var start = new ProcessStartInfo(program, arguments)
      {
        UseShellExecute = false,
        RedirectStandardOutput = true,
      };
      using (Process process = Process.Start(start))
      {
        output = process.StandardOutput.ReadToEnd();
        if (!process.WaitForExit(60000))
        {
          process.Kill();
          throw new TimeoutException(program + " " + arguments + " did not end");
        }
        return process.ExitCode;
      }
    }

    // Bytes that repeat nowhere, from a fixed seed.
    internal static byte[] RandomBytes(int count, int seed)
    {
      var bytes = new byte[count];
      new Random(seed).NextBytes(bytes);
      return bytes;
    }
  }
}
