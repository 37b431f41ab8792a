// Initialisation results that need a process of their own: the library's
// context is process-wide. Each case runs ZVK.Tests.Runner.exe --initialize
// with its own command line.
using System;
using System.IO;
using NUnit.Framework;

namespace ZVK.Tests.Platform
{
  [TestFixture]
  public class InitializationTest
  {
    static string Initialize(string directory, string arguments)
    {
      string output;
      int status = TestFiles.Run("mono",
                                 "--debug " + Path.Combine(directory, "ZVK.Tests.Runner.exe") +
                                     " --initialize " + arguments,
                                 out output);
      Assert.AreEqual(0, status, output);
      return output.Replace("\r", "");
    }

    [TestCase("1234", "NoPipeName\ninitialized=False\n")]
    [TestCase("1234 /pn zvk-dotnet-no-such-pipe", "PipeUnavailable\ninitialized=True\n")]
    [TestCase("abc /pn zvk-dotnet-no-such-pipe", "InvalidAppId\ninitialized=False\n")]
    [TestCase("1234 /pn bad\\name", "PipeUnavailable\ninitialized=True\n")]
    public void ResultOfAFreshProcess(string arguments, string expected)
    {
      Assert.AreEqual(expected, Initialize(TestFiles.BinDirectory, arguments));
    }

    [Test]
    public void MissingLibraryIsNamedInTheException()
    {
      // The binding alone, without the native library beside it.
      string directory = Path.Combine(Path.GetTempPath(), "zvk-dotnet-" + Guid.NewGuid());
      Directory.CreateDirectory(directory);
      try
      {
        foreach (string file in new[] { "ZVK.Platform.dll", "ZVK.Platform.dll.config",
                                        "ZVK.Tests.Runner.exe" })
        {
          File.Copy(TestFiles.Bin(file), Path.Combine(directory, file));
        }
        string output = Initialize(directory, "1234");
        StringAssert.StartsWith("DllNotFoundException: ZVK.Platform: cannot load the native " +
                                    "library LibZVKPlatform64.so (64-bit process)",
                                output);
      }
      finally
      {
        Directory.Delete(directory, true);
      }
    }
  }
}
