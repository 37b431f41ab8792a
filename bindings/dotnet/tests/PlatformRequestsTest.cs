// Every request through the binding against the test host, with the answer
// read through the typed views. The host's answers are those of
// zvk_dotnet_test_host's AnswerBook.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Linq;
using System.Threading;
using NUnit.Framework;
using ZVK.Platform;
using P = ZVK.Platform.PlatformClient;

namespace ZVK.Tests.Platform
{
  [TestFixture]
  public class PlatformRequestsTest
  {
    [TestFixtureSetUp]
    public void StartTheSession()
    {
      PlatformSession.Start();
    }

    static Message WaitFor(ulong id)
    {
      return PlatformSession.WaitFor(id);
    }

    [Test]
    public void LoginAnswersWithTheTokenAndBecomesTheActiveToken()
    {
      ulong id = P.Login();
      using (Message m = WaitFor(id))
      {
        Assert.AreEqual(MessageType.AccessToken, m.Type);
        Assert.AreEqual(id, m.RequestId);
        AccessToken token = m.AccessToken;
        Assert.IsTrue(token.IsValid);
        Assert.AreEqual(42UL, token.UserId);
        StringAssert.StartsWith("token-", token.Token);
        Assert.AreEqual(1700000000L, token.ExpirationTimestamp);
        CollectionAssert.AreEqual(new[] { LoginScope.PublicProfile }, token.Permissions);
        Assert.IsFalse(token.IsResponseError);
        Assert.IsFalse(token.IsResponseCancelled);
        Assert.AreEqual("", token.ErrorMessage);
        Assert.IsTrue(P.IsLoggedIn);
        Assert.AreEqual(token.Token, P.ActiveAccessToken.Token);
        // Another kind's view is null.
        Assert.IsNull(m.Purchase);
      }
    }

    [Test]
    public void LoginWithScopesSendsThemInOrder()
    {
      var scopes = new[] { LoginScope.Email, LoginScope.PublishActions, LoginScope.UserFriends };
      using (Message m = WaitFor(P.Login(scopes)))
      {
        CollectionAssert.AreEqual(scopes, m.AccessToken.Permissions);
      }
      StringAssert.Contains("<Permissions>email,publish_actions,user_friends</Permissions>",
                            PlatformSession.HostRequests());
    }

    [Test]
    public void FeedShareSendsEveryTextAsUtf8AndReadsThePostId()
    {
      ulong id = P.FeedShare("frïend-ö", "https://example.invalid/ß", "név", "cap", "désc",
                             "https://example.invalid/p.png", "media");
      using (Message m = WaitFor(id))
      {
        Assert.AreEqual(MessageType.FeedShare, m.Type);
        Assert.AreEqual(9001UL, m.FeedShare.PostId);
      }
      StringAssert.Contains(
          "<ToId>frïend-ö</ToId><Link>https://example.invalid/ß</Link><LinkName>név</LinkName>" +
              "<LinkCaption>cap</LinkCaption><LinkDescription>désc</LinkDescription>" +
              "<PictureLink>https://example.invalid/p.png</PictureLink><MediaSource>media</MediaSource>",
          PlatformSession.HostRequests());
    }

    [Test]
    public void PurchaseReadsEveryField()
    {
      ulong id = P.PurchaseIap("sword-ü", 2, 1, 5, "game-req-7", "pp-1", "EUR");
      using (Message m = WaitFor(id))
      {
        Assert.AreEqual(MessageType.Purchase, m.Type);
        Purchase p = m.Purchase;
        Assert.AreEqual("pay-77", p.PaymentId);
        Assert.AreEqual(499u, p.Amount);
        Assert.AreEqual("EUR", p.Currency);
        Assert.AreEqual(1700000001L, p.PurchaseTime);
        Assert.AreEqual("sword-ü", p.ProductId);
        Assert.AreEqual("ptok", p.PurchaseToken);
        Assert.AreEqual(2u, p.Quantity);
        Assert.AreEqual("game-req-7", p.RequestId);
        Assert.AreEqual("completed", p.Status);
        Assert.AreEqual("sig.payload", p.SignedRequest);
        Assert.AreEqual(0L, p.PurchaseErrorCode);
        Assert.AreEqual("", p.PurchaseErrorMessage);
        Assert.IsFalse(p.IsResponseError);
      }
      StringAssert.Contains("<ProductId>sword-ü</ProductId><Quantity>2</Quantity>" +
                                "<QuantityMin>1</QuantityMin><QuantityMax>5</QuantityMax>" +
                                "<RequestId>game-req-7</RequestId><PricepointId>pp-1</PricepointId>" +
                                "<TestCurrency>EUR</TestCurrency>",
                            PlatformSession.HostRequests());
    }

    [Test]
    public void PurchaseByUrlAndPremium()
    {
      using (Message m = WaitFor(P.PurchaseIapWithProductUrl("https://example.invalid/gem", 3)))
      {
        Assert.AreEqual("https://example.invalid/gem", m.Purchase.ProductId);
        Assert.AreEqual(3u, m.Purchase.Quantity);
      }
      using (Message m = WaitFor(P.PayPremium()))
      {
        Assert.AreEqual(MessageType.Purchase, m.Type);
        Assert.AreEqual("premium-1", m.Purchase.PaymentId);
        Assert.AreEqual(999u, m.Purchase.Amount);
      }
    }

    [Test]
    public void AppRequestSentByThePlatformCannotBeSentAgain()
    {
      using (Message m = WaitFor(P.AppRequest("join me", "send", "obj", "11,22", "f1", "x1", 5,
                                              "data", "title")))
      {
        Assert.AreEqual(MessageType.AppRequest, m.Type);
        AppRequest r = m.AppRequest;
        Assert.AreEqual("req-obj-1", r.RequestObjectId);
        Assert.AreEqual("11,22", r.To);
        Assert.IsTrue(r.HasBeenSent);
        Assert.AreEqual(0UL, r.Send());
      }
      StringAssert.Contains("<Message>join me</Message><ActionType>send</ActionType>" +
                                "<ObjectId>obj</ObjectId><To>11,22</To><Filters>f1</Filters>" +
                                "<ExcludeIDs>x1</ExcludeIDs><MaxRecipients>5</MaxRecipients>" +
                                "<Data>data</Data><Title>title</Title>" +
                                "<PreSendCallback>0</PreSendCallback>",
                            PlatformSession.HostRequests());
    }

    [Test]
    public void AppRequestWithPreSendCallbackIsSentByTheGame()
    {
      using (Message m = WaitFor(P.AppRequestWithPreSendCallback("join me", to: "33")))
      {
        AppRequest r = m.AppRequest;
        Assert.IsFalse(r.HasBeenSent);
        ulong sendId = r.Send();
        Assert.AreNotEqual(0UL, sendId);
        Assert.IsTrue(r.HasBeenSent);
        Assert.AreEqual(0UL, r.Send(), "a second send");
        using (Message sent = WaitFor(sendId))
        {
          Assert.AreEqual(MessageType.AppRequest, sent.Type);
          Assert.AreEqual("req-obj-2", sent.AppRequest.RequestObjectId);
          Assert.AreEqual("33", sent.AppRequest.To);
          Assert.IsTrue(sent.AppRequest.HasBeenSent);
        }
        m.Dispose();
        Assert.Throws<ObjectDisposedException>(() => r.Send());
      }
    }

    [Test]
    public void EmberTokenReadsItsAccounts()
    {
      using (Message m = WaitFor(P.FetchEmberAccessToken()))
      {
        Assert.AreEqual(MessageType.EmberAccessToken, m.Type);
        EmberAccessToken t = m.EmberAccessToken;
        Assert.AreEqual("ember-a", t.Token);
        Assert.AreEqual(2, t.Accounts.Count);
        Assert.AreEqual(EmberAccountType.Lantern, t.Accounts[0].Type);
        Assert.AreEqual("7", t.Accounts[0].Id);
        Assert.AreEqual("ember-a", t.Accounts[0].AccessToken);
        Assert.AreEqual(EmberAccountType.ZorvekKelvane, t.Accounts[1].Type);
        Assert.AreEqual("8", t.Accounts[1].Id);
        Assert.AreEqual("ember-b", t.Accounts[1].AccessToken);
      }
    }

    [Test]
    public void AppEventsCarryTheirParameters()
    {
      ulong plain;
      ulong summed;
      using (var parameters = new FormData())
      {
        parameters["level"] = "3";
        parameters["hero"] = "zoë";
        plain = P.LogAppEvent("level_up", parameters);
        summed = P.LogAppEvent("coins", parameters, 2.5f);
      }
      ulong bare = P.LogAppEvent("bare");
      ulong activate = P.ActivateApp();
      foreach (ulong id in new[] { plain, summed, bare, activate }) Assert.AreNotEqual(0UL, id);
      const string parameterList = "<Parameters><Parameter><Key>hero</Key><Value>zoë</Value>" +
                                   "</Parameter><Parameter><Key>level</Key><Value>3</Value>" +
                                   "</Parameter></Parameters>";
      string[] expected = {
        "<EventName>level_up</EventName>" + parameterList + "</AppEventRequest>",
        "<EventName>coins</EventName>" + parameterList + "<ValueToSum>2.5</ValueToSum>",
        "<EventName>bare</EventName><Parameters></Parameters></AppEventRequest>",
        "<EventName>zv_mobile_activate_app</EventName>",
      };
      // Analytics events give no message: wait until the host has them all.
      var clock = Stopwatch.StartNew();
      string received;
      do
      {
        received = PlatformSession.HostRequests();
      } while (!expected.All(received.Contains) && clock.ElapsedMilliseconds < 10000);
      foreach (string e in expected) StringAssert.Contains(e, received);
    }

    [Test]
    public void EveryMessageCarriesTheIdOfItsRequest()
    {
      ulong[] ids = Enumerable.Range(0, 6).Select(_ => P.FeedShare("many")).ToArray();
      CollectionAssert.AllItemsAreUnique(ids);
      var seen = new List<ulong>();
      var clock = Stopwatch.StartNew();
      while (seen.Count < ids.Length && clock.ElapsedMilliseconds < 10000)
      {
        foreach (Message m in P.PopMessages())
        {
          using (m)
          {
            Assert.AreEqual(MessageType.FeedShare, m.Type);
            seen.Add(m.RequestId);
          }
        }
        Thread.Sleep(2);
      }
      CollectionAssert.AreEquivalent(ids, seen);
    }
  }
}
