// A small C# game: it initialises the platform library through ZVK.Platform
// the way a real game does, makes one request of every kind, and prints
// each answer as it arrives, polling once a frame. Start it through a
// platform host (zvk_host), which puts "/pn <pipe>" on its command line:
//
//   zvk_host mono dotnet_game.exe [app-id]        (Mono)
//   zvk_host dotnet dotnet_game.dll [app-id]      (.NET)
//
// The app id defaults to 1234. Exit status 0 once every request has its
// answer (a refusal or a cancel is an answer too), 1 when initialisation
// fails or ten seconds pass first.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Threading;
using ZVK.Platform;

static class Game
{
  // The requests that wait for their answer: id -> the call that made it.
  static readonly Dictionary<ulong, string> Waiting = new Dictionary<ulong, string>();

  static void Remember(ulong id, string call)
  {
    Console.WriteLine("dotnet game: {0} -> request {1}", call, id);
    if (id != 0) Waiting[id] = call;
  }

  static void MakeRequests()
  {
    Remember(PlatformClient.Login(LoginScope.PublicProfile, LoginScope.Email), "Login");
    Remember(PlatformClient.FeedShare(link: "https://example.com/dotnet-game",
                                      linkName: "The .NET game"),
             "FeedShare");
    Remember(PlatformClient.PurchaseIap("gem_pack_small", quantity: 2, requestId: "order-7",
                                        testCurrency: "EUR"),
             "PurchaseIap");
    Remember(PlatformClient.AppRequestWithPreSendCallback("Come and play", to: "2001,2002"),
             "AppRequestWithPreSendCallback");
    Remember(PlatformClient.FetchEmberAccessToken(), "FetchEmberAccessToken");
    // An analytics event has no answer message: nothing to wait for.
    using (var parameters = new FormData())
    {
      parameters["level"] = "3";
      Console.WriteLine("dotnet game: LogAppEvent -> request {0}",
                        PlatformClient.LogAppEvent("level_reached", parameters));
    }
  }

  static void Show(Message message)
  {
    string call;
    if (!Waiting.TryGetValue(message.RequestId, out call)) call = "an unknown call";
    Waiting.Remove(message.RequestId);
    Console.WriteLine("dotnet game: answer to {0} (request {1}): {2}", call, message.RequestId,
                      PlatformNames.Of(message.Type));
    MessageRecord record = null;
    switch (message.Type)
    {
      case MessageType.AccessToken:
        AccessToken token = message.AccessToken;
        Console.WriteLine("    user {0}, token \"{1}\", {2} permission(s), logged in: {3}",
                          Zvid.Format(token.UserId), token.Token, token.Permissions.Count,
                          PlatformClient.IsLoggedIn ? "yes" : "no");
        record = token;
        break;
      case MessageType.FeedShare:
        record = message.FeedShare;
        Console.WriteLine("    post {0}", message.FeedShare.PostId);
        break;
      case MessageType.Purchase:
        Purchase purchase = message.Purchase;
        Console.WriteLine("    {0} x {1}: {2} {3}, status {4}", purchase.Quantity,
                          purchase.ProductId, purchase.Amount, purchase.Currency, purchase.Status);
        record = purchase;
        break;
      case MessageType.AppRequest:
        AppRequest request = message.AppRequest;
        Console.WriteLine("    to {0}, sent: {1}", request.To, request.HasBeenSent ? "yes" : "no");
        if (!request.HasBeenSent && !request.IsResponseCancelled && !request.IsResponseError)
        {
          Remember(request.Send(), "AppRequest.Send");
        }
        record = request;
        break;
      case MessageType.EmberAccessToken:
        EmberAccessToken ember = message.EmberAccessToken;
        Console.WriteLine("    token \"{0}\", {1} account(s)", ember.Token, ember.Accounts.Count);
        record = ember;
        break;
    }
    if (record != null && record.IsResponseCancelled) Console.WriteLine("    cancelled");
    if (record != null && record.IsResponseError)
    {
      Console.WriteLine("    error: {0}", record.ErrorMessage);
    }
  }

  // Polls once a frame until every request has its answer.
  static int WaitForAnswers()
  {
    var clock = Stopwatch.StartNew();
    while (Waiting.Count > 0)
    {
      foreach (Message message in PlatformClient.PopMessages())
      {
        using (message) Show(message);
      }
      if (clock.ElapsedMilliseconds > 10000)
      {
        Console.WriteLine("dotnet game: no answer after 10 s to: {0}",
                          string.Join(", ", Waiting.Values));
        return 1;
      }
      Thread.Sleep(16);
    }
    Console.WriteLine("dotnet game: every request has its answer");
    return 0;
  }

  static int Main(string[] args)
  {
    string appId = "1234";
    for (int i = 0; i < args.Length; ++i)
    {
      // The host's own options ("/pn NAME") are read by the library; the
      // last plain word is the app id.
      if (!args[i].StartsWith("/") && (i == 0 || !args[i - 1].StartsWith("/"))) appId = args[i];
    }
    PlatformLog.LineLogged += (sender, line) =>
        Console.Error.WriteLine("dotnet game: log [{0}] {1}", line.Tag, line.Message);
    PlatformClient.SetTransportErrorMessages(true);
    InitializeResult result = PlatformClient.Initialize(appId);
    Console.WriteLine("dotnet game: PlatformClient.Initialize(\"{0}\") = {1} ({2})", appId, result,
                      (int)result);
    Console.WriteLine("dotnet game:   {0}", PlatformNames.Describe(result));
    if (result != InitializeResult.Success) return 1;
    MakeRequests();
    return WaitForAnswers();
  }
}
