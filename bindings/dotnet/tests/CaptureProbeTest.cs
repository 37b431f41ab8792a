// CaptureProbe through the binding, against the library's own command-line
// check run in the same directory.
using System;
using System.IO;
using NUnit.Framework;
using ZVK.CaptureProbe;

namespace ZVK.Tests.CaptureProbe
{
  [TestFixture]
  public class CaptureProbeTest
  {
    [Test]
    public void AnswerMatchesTheNativeCheck()
    {
      string output;
      int status = TestFiles.Run(TestFiles.Bin("zvk_capture_probe_check"), "", out output);
      Assert.That(status == 0 || status == 1, output);
      File.Delete(DesktopDuplication.LogPath);
      bool supported = DesktopDuplication.IsSupported();
      Assert.AreEqual(status == 0, supported, output);
      // Asked again: nothing is kept between calls.
      Assert.AreEqual(supported, DesktopDuplication.IsSupported());
      if (!supported && output.Contains("[ERROR]"))
      {
        // The native check showed logged lines; ours went to LogPath.
        Assert.IsTrue(File.Exists(DesktopDuplication.LogPath), DesktopDuplication.LogPath);
      }
    }
  }
}
