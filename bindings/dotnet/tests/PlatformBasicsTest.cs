// What needs no answer from the host: the state before initialisation, the
// names, identifiers, form data and the app request recipients.
using System;
using NUnit.Framework;
using ZVK.Platform;
using P = ZVK.Platform.PlatformClient;

namespace ZVK.Tests.Platform
{
  [TestFixture]
  public class PlatformBasicsTest
  {
    [TestFixtureSetUp]
    public void StartTheSession()
    {
      PlatformSession.Start();
    }

    [Test]
    public void BeforeInitialisationNothingIsSubmitted()
    {
      Assert.IsFalse(PlatformSession.InitializedBefore);
      Assert.IsFalse(PlatformSession.LoggedInBefore);
      Assert.AreEqual(0UL, PlatformSession.LoginBefore);
      Assert.IsFalse(PlatformSession.PoppedBefore);
      Assert.IsFalse(PlatformSession.ActiveTokenBefore);
      Assert.AreEqual(InitializeResult.InvalidAppId, PlatformSession.NullAppId);
      Assert.AreEqual(InitializeResult.InvalidAppId, PlatformSession.ZeroAppId);
      Assert.IsTrue(P.IsInitialized);
    }

    [TestCase(LoginScope.PublicProfile, "public_profile")]
    [TestCase(LoginScope.Email, "email")]
    [TestCase(LoginScope.UserFriends, "user_friends")]
    [TestCase(LoginScope.PublishActions, "publish_actions")]
    [TestCase(LoginScope.Unknown, "unknown")]
    [TestCase((LoginScope)77, "unknown")]
    public void LoginScopeNames(LoginScope scope, string name)
    {
      Assert.AreEqual(name, PlatformNames.Of(scope));
    }

    [TestCase(MessageType.AccessToken, "zvk_AccessToken")]
    [TestCase(MessageType.FeedShare, "zvk_FeedShare")]
    [TestCase(MessageType.Purchase, "zvk_Purchase")]
    [TestCase(MessageType.AppRequest, "zvk_AppRequest")]
    [TestCase(MessageType.EmberAccessToken, "zvk_EmberAccessToken")]
    [TestCase(MessageType.None, "UNKNOWN")]
    [TestCase((MessageType)4, "UNKNOWN")]
    public void MessageTypeNames(MessageType type, string name)
    {
      // Many times: a name freed by the marshaller would abort the process
      // or come back as garbage.
      for (int i = 0; i < 1000; ++i) Assert.AreEqual(name, PlatformNames.Of(type));
    }

    [TestCase(0, "SUCCESS")]
    [TestCase(-1, "UNINITIALIZED")]
    [TestCase(-2, "PRE_LOADED")]
    [TestCase(-3, "FILE_INVALID")]
    [TestCase(-4, "SIGNATURE_INVALID")]
    [TestCase(-5, "UNABLE_TO_VERIFY")]
    [TestCase(-6, "VERSION_MISMATCH")]
    [TestCase(-7, "UNKNOWN")]
    [TestCase(-8, "INVALID_CREDENTIALS")]
    [TestCase(-10, "UNKNOWN")]
    [TestCase(-12, "UNKNOWN")]
    public void InitializeResultNames(int code, string name)
    {
      Assert.AreEqual(name, PlatformNames.OfInitializeResult(code));
      if (name != "UNKNOWN") Assert.AreEqual(code, PlatformNames.InitializeResultFromName(name));
    }

    [TestCase(null, -7)]
    [TestCase("success", -7)]
    [TestCase("UNKNOWN", -7)]
    [TestCase("PRE_LOADED ", -7)]
    public void InitializeResultFromOtherTexts(string name, int code)
    {
      Assert.AreEqual(code, PlatformNames.InitializeResultFromName(name));
    }

    [TestCase(InitializeResult.Success, "Initialised and connected to the platform host.")]
    [TestCase(InitializeResult.NoPipeName, "The command line carries no \"/pn\" pipe name: start " +
                                               "the game through the platform's launcher or a " +
                                               "development host; nothing was initialised.")]
    [TestCase((InitializeResult)(-7), "Not a result that zvk_PlatformInitializeWindows returns.")]
    public void InitializeResultsInWords(InitializeResult result, string text)
    {
      Assert.AreEqual(text, PlatformNames.Describe(result));
    }

    [TestCase(0UL, "0")]
    [TestCase(1001UL, "1001")]
    [TestCase(ulong.MaxValue, "18446744073709551615")]
    public void ZvidFormat(ulong id, string text)
    {
      Assert.AreEqual(text, Zvid.Format(id));
    }

    [TestCase("1001", true, 1001UL)]
    [TestCase("  +42abc", true, 42UL)]
    [TestCase("-1", true, ulong.MaxValue)]
    [TestCase("99999999999999999999", true, 9223372036854775807UL)]
    [TestCase("0", false, 0UL)]
    [TestCase("words", false, 0UL)]
    [TestCase(null, false, 0UL)]
    public void ZvidParse(string text, bool nonzero, ulong id)
    {
      ulong parsed;
      Assert.AreEqual(nonzero, Zvid.TryParse(text, out parsed));
      Assert.AreEqual(id, parsed);
    }

    [Test]
    public void FormDataKeepsTextsAsUtf8()
    {
      using (var form = new FormData())
      {
        Assert.IsFalse(form.Contains("hero"));
        Assert.AreEqual("", form.Get("hero"));
        form.Set("hero", "zoë");
        form["level"] = "3";
        form["level"] = "4";
        Assert.IsTrue(form.Contains("hero"));
        Assert.AreEqual("zoë", form["hero"]);
        Assert.AreEqual("4", form["level"]);
        form.Set("empty", null);
        Assert.IsTrue(form.Contains("empty"));
        Assert.AreEqual("", form["empty"]);
        // The value's text ends at a zero character.
        form["cut"] = "ab\0cd";
        Assert.AreEqual("ab", form["cut"]);
        form.Remove("hero");
        Assert.IsFalse(form.Contains("hero"));
        Assert.Throws<ArgumentNullException>(() => form.Set(null, "x"));
        form.Dispose();
        Assert.Throws<ObjectDisposedException>(() => form.Get("level"));
        form.Dispose();
      }
    }

    [Test]
    public void AppRequestRecipientsComeFromTheCommandLine()
    {
      // The host passed "/app_request_ids 11,,33".
      CollectionAssert.AreEqual(new[] { "11", "", "33" }, P.AppRequestRecipients);
    }
  }
}
