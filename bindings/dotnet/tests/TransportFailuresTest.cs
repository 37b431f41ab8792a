// Pipe exchanges that fail, with and without the transport error messages,
// and the request time-out. A process of its own: a host that answers late
// holds every other request back.
using System;
using System.Diagnostics;
using System.Threading;
using NUnit.Framework;
using ZVK.Platform;
using ZVK.Tests.Platform;
using P = ZVK.Platform.PlatformClient;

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

    [TearDown]
    public void Defaults()
    {
      P.SetTransportErrorMessages(false);
      P.SetRequestTimeout(TimeSpan.Zero);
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

    static void AssertConnected()
    {
      using (Message m = PlatformSession.WaitFor(P.FeedShare("after")))
      {
        Assert.AreEqual(9001UL, m.FeedShare.PostId, "the next request connects again");
      }
    }

    [Test]
    public void ClosedPipeGivesAnErrorMessageOnlyWhenAskedFor()
    {
      P.SetTransportErrorMessages(true);
      ulong dropped = P.FeedShare("drop");
      using (Message m = PlatformSession.WaitFor(dropped))
      {
        Assert.AreEqual(MessageType.FeedShare, m.Type);
        Assert.IsTrue(m.FeedShare.IsResponseError);
        StringAssert.StartsWith("Failed to", m.FeedShare.ErrorMessage);
        Assert.AreEqual(0UL, m.FeedShare.PostId);
      }
      AssertConnected();

      P.SetTransportErrorMessages(false);
      Assert.IsFalse(Answered(P.FeedShare("drop"), 1500));
      AssertConnected();
    }

    // The host drops the request after a feed share to "host:drop-next".
    [TestCase(MessageType.AccessToken)]
    [TestCase(MessageType.Purchase)]
    [TestCase(MessageType.AppRequest)]
    [TestCase(MessageType.EmberAccessToken)]
    public void FailedRequestOfEachKindGivesAMessageOfItsKind(MessageType type)
    {
      P.SetTransportErrorMessages(true);
      PlatformSession.WaitFor(P.FeedShare("host:drop-next")).Dispose();
      ulong id = 0;
      switch (type)
      {
        case MessageType.AccessToken: id = P.Login(); break;
        case MessageType.Purchase: id = P.PurchaseIap("sword"); break;
        case MessageType.AppRequest: id = P.AppRequest("hi"); break;
        case MessageType.EmberAccessToken: id = P.FetchEmberAccessToken(); break;
      }
      using (Message m = PlatformSession.WaitFor(id))
      {
        Assert.AreEqual(type, m.Type);
        MessageRecord record = m.AccessToken ?? m.Purchase ?? m.AppRequest ??
                               (MessageRecord)m.EmberAccessToken;
        Assert.IsTrue(record.IsResponseError);
        StringAssert.StartsWith("Failed to", record.ErrorMessage);
      }
      AssertConnected();
    }

    [Test]
    public void LateAnswerRunsIntoTheTimeout()
    {
      P.SetTransportErrorMessages(true);
      P.SetRequestTimeout(TimeSpan.FromMilliseconds(300));
      var clock = Stopwatch.StartNew();
      using (Message m = PlatformSession.WaitFor(P.FeedShare("late")))
      {
        Assert.Less(clock.ElapsedMilliseconds, 2500, "the host answers after 3 s");
        Assert.IsTrue(m.FeedShare.IsResponseError);
        Assert.AreEqual("The server did not answer in time.", m.FeedShare.ErrorMessage);
      }
      P.SetRequestTimeout(TimeSpan.Zero);
      // The host's pipe is busy (it takes one game at a time) until its late
      // answer is out.
      Thread.Sleep((int)Math.Max(0, 3500 - clock.ElapsedMilliseconds));
      AssertConnected();
      Assert.Throws<ArgumentOutOfRangeException>(
          () => P.SetRequestTimeout(TimeSpan.FromMilliseconds(-1)));
    }
  }
}
