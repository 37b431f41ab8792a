// The log sink as an event: lines reach every handler, a throwing handler
// harms nothing, and a sink installed from an application domain that is
// later unloaded (an engine reloading its scripts) is removed with it.
using System;
using System.Collections.Generic;
using NUnit.Framework;
using ZVK.Platform;
using P = ZVK.Platform.PlatformClient;

namespace ZVK.Tests.Platform
{
  // Listens in a domain of its own; called across the domain boundary.
  public sealed class DomainLogListener : MarshalByRefObject
  {
    readonly List<string> lines = new List<string>();

    public void Listen()
    {
      PlatformLog.LineLogged += (sender, line) =>
      {
        lock (lines) lines.Add(line.Tag + ": " + line.Message);
      };
    }

    public string[] Lines()
    {
      lock (lines) return lines.ToArray();
    }
  }

  [TestFixture]
  public class PlatformLogTest
  {
    Message login;

    [TestFixtureSetUp]
    public void GetAMessage()
    {
      PlatformSession.Start();
      login = PlatformSession.WaitFor(P.Login());
    }

    [TestFixtureTearDown]
    public void FreeTheMessage()
    {
      login.Dispose();
    }

    // Asking a login's message for another kind's view makes the library
    // log one line, on this thread.
    void LogOneLine()
    {
      Assert.IsNull(login.EmberAccessToken);
    }

    [Test]
    public void EveryHandlerGetsTheLineWhateverAnotherThrows()
    {
      var lines = new List<PlatformLogEventArgs>();
      EventHandler<PlatformLogEventArgs> thrower = (s, e) =>
      {
        throw new InvalidOperationException("from a handler");
      };
      EventHandler<PlatformLogEventArgs> recorder = (s, e) => lines.Add(e);
      PlatformLog.LineLogged += thrower;
      PlatformLog.LineLogged += recorder;
      try
      {
        LogOneLine();
        LogOneLine();
      }
      finally
      {
        PlatformLog.LineLogged -= thrower;
        PlatformLog.LineLogged -= recorder;
      }
      Assert.AreEqual(2, lines.Count);
      Assert.AreEqual("ZVK_Message", lines[0].Tag);
      StringAssert.Contains("zvk_AccessToken", lines[0].Message);
      // Removed handlers get nothing.
      LogOneLine();
      Assert.AreEqual(2, lines.Count);
    }

    [Test]
    public void SinkOfAnUnloadedDomainIsRemoved()
    {
      AppDomain scripts = AppDomain.CreateDomain(
          "scripts", null, new AppDomainSetup { ApplicationBase = TestFiles.BinDirectory });
      var listener = (DomainLogListener)scripts.CreateInstanceAndUnwrap(
          typeof(DomainLogListener).Assembly.FullName, typeof(DomainLogListener).FullName);
      listener.Listen();
      LogOneLine();
      string[] heard = listener.Lines();
      Assert.AreEqual(1, heard.Length);
      StringAssert.StartsWith("ZVK_Message: ", heard[0]);

      AppDomain.Unload(scripts);
      GC.Collect();
      GC.WaitForPendingFinalizers();
      // A sink left behind would call into the unloaded domain here.
      LogOneLine();
      LogOneLine();

      // This domain's handler installs its sink again.
      var lines = new List<string>();
      EventHandler<PlatformLogEventArgs> recorder = (s, e) => lines.Add(e.Tag);
      PlatformLog.LineLogged += recorder;
      try
      {
        LogOneLine();
      }
      finally
      {
        PlatformLog.LineLogged -= recorder;
      }
      CollectionAssert.AreEqual(new[] { "ZVK_Message" }, lines);
    }
  }
}
