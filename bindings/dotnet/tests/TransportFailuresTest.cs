// Pipe exchanges that fail, with and without the transport error messages.
// Run in a process of its own: once the host has closed the pipe, the
// library keeps its broken stream for the rest of the process, and every
// later exchange fails too.
using System;
using System.Diagnostics;
using System.Threading;
using NUnit.Framework;
using ZVK.Platform;
using ZVK.Tests.Platform;
using P = ZVK.Platform.Platform;

namespace ZVK.Tests.Transport
{
  [TestFixture]
  public class TransportFailuresTest
  {
    [TestFixtureSetUp]
    public void StartTheSession()
    {
      PlatformSession.Start();
    }

    // True when a message for `id` pops within `milliseconds`.
    static bool Answered(ulong id, int milliseconds)
    {
      var clock = Stopwatch.StartNew();
      while (clock.ElapsedMilliseconds < milliseconds)
      {
        Message m;
        if (!P.TryPopMessage(out m))
        {
          Thread.Sleep(2);
          continue;
        }
        using (m)
        {
          if (m.RequestId == id) return true;
        }
      }
      return false;
    }

    [Test]
    public void FailedExchangesGiveErrorMessagesOnlyWhenAskedFor()
    {
      using (Message m = PlatformSession.WaitFor(P.FeedShare("before")))
      {
        Assert.AreEqual(9001UL, m.FeedShare.PostId);
      }

      // The host closes the pipe without answering.
      P.SetTransportErrorMessages(true);
      ulong dropped = P.FeedShare("drop");
      using (Message m = PlatformSession.WaitFor(dropped))
      {
        Assert.AreEqual(MessageType.FeedShare, m.Type);
        Assert.IsTrue(m.FeedShare.IsResponseError);
        StringAssert.StartsWith("Failed to", m.FeedShare.ErrorMessage);
        Assert.AreEqual(0UL, m.FeedShare.PostId);
      }

      // Off: a failed exchange gives nothing.
      P.SetTransportErrorMessages(false);
      Assert.IsFalse(Answered(P.FeedShare("after"), 1500));

      // On again: every kind of request gives one message of its own kind.
      P.SetTransportErrorMessages(true);
      var requests = new[] {
        Tuple.Create(P.Login(), MessageType.AccessToken),
        Tuple.Create(P.PurchaseIap("sword"), MessageType.Purchase),
        Tuple.Create(P.AppRequest("hi"), MessageType.AppRequest),
        Tuple.Create(P.FetchEmberAccessToken(), MessageType.EmberAccessToken),
      };
      foreach (var request in requests)
      {
        using (Message m = PlatformSession.WaitFor(request.Item1))
        {
          Assert.AreEqual(request.Item2, m.Type);
          Assert.AreEqual(request.Item1, m.RequestId);
        }
      }
      using (Message m = PlatformSession.WaitFor(P.Login()))
      {
        AccessToken token = m.AccessToken;
        Assert.IsTrue(token.IsResponseError);
        StringAssert.StartsWith("Failed to", token.ErrorMessage);
        Assert.IsFalse(token.IsValid);
        Assert.AreEqual("", token.Token);
      }
      P.SetTransportErrorMessages(false);
    }
  }
}
