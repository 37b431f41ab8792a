// A tiny C# game: it initialises the platform library through ZVK.Platform
// the way a real game does, logs in and prints what it got. Start it through
// a platform host (zvk_host), which puts "/pn <pipe>" on its command line.
//
//   mono dotnet_game.exe [app-id]      (the app id defaults to 1234)
using System;
using System.Diagnostics;
using System.Threading;
using ZVK.Platform;

static class Game
{
  // Logs in and waits up to ten seconds for the answer, polling once a
  // frame.
  static int LogIn()
  {
    ulong id = Platform.Login();
    Console.WriteLine("dotnet game: Platform.Login() = {0}", id);
    var clock = Stopwatch.StartNew();
    while (clock.ElapsedMilliseconds < 10000)
    {
      foreach (Message message in Platform.PopMessages())
      {
        using (message)
        {
          if (message.RequestId != id) continue;
          AccessToken token = message.AccessToken;
          Console.WriteLine("dotnet game: message {0}: user {1}, token \"{2}\", logged in: {3}",
                            PlatformNames.Of(message.Type), Zvid.Format(token.UserId), token.Token,
                            Platform.IsLoggedIn ? "yes" : "no");
          return token.IsValid ? 0 : 1;
        }
      }
      Thread.Sleep(16);
    }
    Console.WriteLine("dotnet game: no answer to the login");
    return 1;
  }

  static int Main(string[] args)
  {
    string appId = "1234";
    for (int i = 0; i < args.Length; ++i)
    {
      // The host's own options come first; the last plain word is the app id.
      if (!args[i].StartsWith("/") && (i == 0 || !args[i - 1].StartsWith("/"))) appId = args[i];
    }
    PlatformLog.LineLogged += (sender, line) =>
        Console.Error.WriteLine("dotnet game: log [{0}] {1}", line.Tag, line.Message);
    InitializeResult result = Platform.Initialize(appId);
    Console.WriteLine("dotnet game: Platform.Initialize(\"{0}\") = {1} ({2})", appId, result,
                      (int)result);
    Console.WriteLine("dotnet game: Platform.IsInitialized = {0}", Platform.IsInitialized);
    switch (result)
    {
      case InitializeResult.Success:
        Console.WriteLine("dotnet game: connected to the platform host");
        return LogIn();
      case InitializeResult.InvalidAppId:
        Console.WriteLine("dotnet game: the app id reads as 0");
        break;
      case InitializeResult.NoPipeName:
        Console.WriteLine("dotnet game: no \"/pn\" pipe name on the command line; start me through a host");
        break;
      case InitializeResult.PipeUnavailable:
        Console.WriteLine("dotnet game: initialised, but the host's pipe could not be opened");
        break;
      default:
        Console.WriteLine("dotnet game: the library could not be set up");
        break;
    }
    return 1;
  }
}
