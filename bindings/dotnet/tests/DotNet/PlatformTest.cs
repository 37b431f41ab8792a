// ZVK.Platform under .NET's marshaller in a process without a platform host
// (the test host's command line has no "/pn"): every call that needs no
// answer, the handles' life cycle, the one-byte bools, the static texts and
// the log callback.
using System;
using System.Collections.Generic;
using System.Linq;
using Xunit;
using ZVK.Platform;

[assembly: CollectionBehavior(DisableTestParallelization = true)]

namespace ZVK.Tests.DotNet
{
  public class PlatformTest
  {
    [Fact]
    public void WithoutAHostNothingIsInitialisedOrSubmitted()
    {
      // A four-byte read of a one-byte false would come back true here.
      Assert.False(PlatformClient.IsInitialized);
      Assert.False(PlatformClient.IsLoggedIn);
      Assert.Equal(0UL, PlatformClient.Login());
      Assert.Equal(0UL, PlatformClient.LogAppEvent("early"));
      Message message;
      Assert.False(PlatformClient.TryPopMessage(out message));
      Assert.Null(message);
      Assert.Empty(PlatformClient.PopMessages());
      Assert.Null(PlatformClient.ActiveAccessToken);
      Assert.Empty(PlatformClient.AppRequestRecipients);
    }

    [Fact]
    public void InitialisationResultsAndTheirLogLinesArrive()
    {
      var lines = new List<PlatformLogEventArgs>();
      EventHandler<PlatformLogEventArgs> handler = (sender, line) =>
      {
        lock (lines) lines.Add(line);
      };
      PlatformLog.LineLogged += handler;
      try
      {
        Assert.Equal(InitializeResult.InvalidAppId, PlatformClient.Initialize((string)null));
        Assert.Equal(InitializeResult.InvalidAppId, PlatformClient.Initialize("0"));
        Assert.Equal(InitializeResult.NoPipeName, PlatformClient.Initialize(1234UL));
      }
      finally
      {
        PlatformLog.LineLogged -= handler;
      }
      Assert.False(PlatformClient.IsInitialized);
      lock (lines)
      {
        Assert.NotEmpty(lines);
        Assert.All(lines, line => Assert.False(string.IsNullOrEmpty(line.Tag)));
        Assert.Contains(lines, line => line.Message.Contains("zvk_PlatformInitializeWindows"));
      }
    }

    [Theory]
    [InlineData(InitializeResult.Success, "Initialised and connected to the platform host.")]
    [InlineData(InitializeResult.PipeUnavailable, "Initialised, but the platform host's pipe")]
    [InlineData((InitializeResult)(-7), "Not a result that zvk_PlatformInitializeWindows returns.")]
    public void ResultsInWords(InitializeResult result, string start)
    {
      Assert.StartsWith(start, PlatformNames.Describe(result));
    }

    [Fact]
    public void NamesAreStaticTextsThatStayValid()
    {
      // Many times: a text freed by the marshaller would abort the process or
      // come back as garbage.
      for (int i = 0; i < 1000; ++i)
      {
        Assert.Equal("zvk_Purchase", PlatformNames.Of(MessageType.Purchase));
        Assert.Equal("user_friends", PlatformNames.Of(LoginScope.UserFriends));
        Assert.Equal("UNKNOWN", PlatformNames.OfInitializeResult(-11));
      }
      Assert.Equal(-2, PlatformNames.InitializeResultFromName("PRE_LOADED"));
      Assert.Equal(-7, PlatformNames.InitializeResultFromName(null));
    }

    [Theory]
    [InlineData("1001", true, 1001UL)]
    [InlineData("-1", true, ulong.MaxValue)]
    [InlineData("words", false, 0UL)]
    [InlineData(null, false, 0UL)]
    public void IdsReadAndWriteThroughTheLibrary(string text, bool nonzero, ulong id)
    {
      ulong parsed;
      Assert.Equal(nonzero, Zvid.TryParse(text, out parsed));
      Assert.Equal(id, parsed);
      Assert.Equal(id.ToString(), Zvid.Format(id));
    }

    [Fact]
    public void FormDataLivesUntilDisposed()
    {
      var form = new FormData();
      form["hero"] = "zoë";
      form.Set("level", "3");
      Assert.True(form.Contains("hero"));
      Assert.Equal("zoë", form["hero"]);
      form.Remove("hero");
      Assert.False(form.Contains("hero"));
      Assert.Equal(0UL, PlatformClient.LogAppEvent("event", form, 2.5f));
      form.Dispose();
      Assert.Throws<ObjectDisposedException>(() => form.Get("level"));
      Assert.Throws<ObjectDisposedException>(() => PlatformClient.LogAppEvent("event", form));
      form.Dispose();
    }

    [Fact]
    public void AssembliesCarryTheKitsVersion()
    {
      Version platform = typeof(PlatformClient).Assembly.GetName().Version;
      Assert.Equal(0, platform.Revision);
      Assert.True(platform.Major >= 1, platform.ToString());
      Assert.Equal(platform, typeof(ZVK.Solstice.Scanner).Assembly.GetName().Version);
      Assert.Equal(platform, typeof(ZVK.CaptureProbe.DesktopDuplication).Assembly.GetName().Version);
    }
  }
}
