// The client library in this test process: the platform host
// (zvk_dotnet_test_host) started the process with "/pn" and
// "/app_request_ids 11,,33". The library's context is process-wide, so the
// first fixture to start observes what holds before initialisation, once,
// and then initialises the library for every test of the process.
using System;
using System.Diagnostics;
using System.Threading;
using NUnit.Framework;
using ZVK.Platform;

namespace ZVK.Tests.Platform
{
  internal static class PlatformSession
  {
    static readonly object Gate = new object();
    static bool started;

    internal static bool InitializedBefore;
    internal static bool LoggedInBefore;
    internal static ulong LoginBefore;
    internal static bool PoppedBefore;
    internal static bool ActiveTokenBefore;
    internal static InitializeResult NullAppId;
    internal static InitializeResult ZeroAppId;

    // Every fixture that talks to the host calls this first.
    internal static void Start()
    {
      lock (Gate)
      {
        if (started) return;
        started = true;
        Observe();
      }
    }

    static void Observe()
    {
      InitializedBefore = ZVK.Platform.PlatformClient.IsInitialized;
      LoggedInBefore = ZVK.Platform.PlatformClient.IsLoggedIn;
      LoginBefore = ZVK.Platform.PlatformClient.Login();
      Message message;
      PoppedBefore = ZVK.Platform.PlatformClient.TryPopMessage(out message);
      ActiveTokenBefore = ZVK.Platform.PlatformClient.ActiveAccessToken != null;
      NullAppId = ZVK.Platform.PlatformClient.Initialize((string)null);
      ZeroAppId = ZVK.Platform.PlatformClient.Initialize("0");
      InitializeResult result = ZVK.Platform.PlatformClient.Initialize("1234");
      if (result != InitializeResult.Success)
      {
        throw new InvalidOperationException("Initialize(\"1234\") gave " + result +
                                            "; start the tests through zvk_dotnet_test_host");
      }
    }

    // The answer to request `id`, waiting up to ten seconds; messages that
    // answer other requests are dropped on the way.
    internal static Message WaitFor(ulong id)
    {
      Assert.AreNotEqual(0UL, id, "the request was not submitted");
      var clock = Stopwatch.StartNew();
      while (clock.ElapsedMilliseconds < 10000)
      {
        Message message;
        if (ZVK.Platform.PlatformClient.TryPopMessage(out message))
        {
          if (message.RequestId == id) return message;
          message.Dispose();
        }
        else
        {
          Thread.Sleep(2);
        }
      }
      Assert.Fail("no answer to request " + id);
      return null;
    }

    // Every request document the host has received so far, one a line: the
    // host answers a feed share to "host:requests" with them as its error
    // text.
    internal static string HostRequests()
    {
      using (Message m = WaitFor(ZVK.Platform.PlatformClient.FeedShare("host:requests")))
      {
        return m.FeedShare.ErrorMessage;
      }
    }
  }
}
