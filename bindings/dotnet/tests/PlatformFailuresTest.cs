// Failed requests: answers that report an error or a cancellation.
using NUnit.Framework;
using ZVK.Platform;
using P = ZVK.Platform.PlatformClient;

namespace ZVK.Tests.Platform
{
  [TestFixture]
  public class PlatformFailuresTest
  {
    [TestFixtureSetUp]
    public void StartTheSession()
    {
      PlatformSession.Start();
    }

    [Test]
    public void AnswerWithAnErrorOrACancellation()
    {
      using (Message m = PlatformSession.WaitFor(P.FeedShare("error")))
      {
        FeedShare share = m.FeedShare;
        Assert.IsTrue(share.IsResponseError);
        Assert.IsFalse(share.IsResponseCancelled);
        Assert.AreEqual("share refused", share.ErrorMessage);
        Assert.AreEqual(0UL, share.PostId);
      }
      using (Message m = PlatformSession.WaitFor(P.FeedShare("cancel")))
      {
        Assert.IsFalse(m.FeedShare.IsResponseError);
        Assert.IsTrue(m.FeedShare.IsResponseCancelled);
      }
      using (Message m = PlatformSession.WaitFor(P.PurchaseIap("declined")))
      {
        Purchase p = m.Purchase;
        Assert.IsTrue(p.IsResponseError);
        Assert.AreEqual("payment failed", p.ErrorMessage);
        Assert.AreEqual(1383L, p.PurchaseErrorCode);
        Assert.AreEqual("card declined", p.PurchaseErrorMessage);
        Assert.AreEqual("failed", p.Status);
      }
    }
  }
}
