// The client library for a .NET game: initialisation, the requests and the
// message queue.
//
// Every request returns at once with its request id (0 before
// initialisation); its answer arrives later as a Message, which the game
// polls for with TryPopMessage or PopMessages, typically once a frame.
// Texts go to the library as UTF-8; null leaves an optional text out.
//
// Thread rule: every member may be called from any thread, except
// Initialize, which one thread at a time calls.
using System;
using System.Collections.Generic;
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  public static class Platform
  {
    // Initialises the library for the application `appId` (decimal text).
    // The pipe to the platform host comes from the "/pn" option that the
    // host put on the process's command line. A later call keeps the first
    // app id and only retries the connection. Throws DllNotFoundException,
    // naming the file, when the library cannot be loaded.
    public static InitializeResult Initialize(string appId)
    {
      return (InitializeResult)Exports.Api.PlatformInitializeWindows(Utf8Text.Terminated(appId));
    }

    public static InitializeResult Initialize(ulong appId)
    {
      return Initialize(appId.ToString(System.Globalization.CultureInfo.InvariantCulture));
    }

    // True once Initialize set the library up (Success or PipeUnavailable).
    public static bool IsInitialized
    {
      get { return Exports.Api.IsPlatformInitialized(); }
    }

    // True once a login answer carried a token; stays true.
    public static bool IsLoggedIn
    {
      get { return Exports.Api.IsLoggedIn(); }
    }

    // The token of the latest login that carried one, or null.
    public static AccessToken ActiveAccessToken
    {
      get
      {
        IntPtr record = Exports.Api.AccessToken_GetActiveAccessToken();
        return record == IntPtr.Zero ? null : new AccessToken(record);
      }
    }

    // The app request IDs that the launcher passed with "/app_request_ids",
    // read from the command line at every call.
    public static IReadOnlyList<string> AppRequestRecipients
    {
      get
      {
        IClientExports api = Exports.Api;
        int count = api.AppRequestRecipient_GetNumberRequestIDs();
        var ids = new List<string>(Math.Max(count, 0));
        for (uint i = 0; i < count; ++i)
        {
          uint index = i;
          ids.Add(Utf8Text.Read((b, s) => api.AppRequestRecipient_GetRequestIDAtIndex(b, s, index)));
        }
        return ids.AsReadOnly();
      }
    }

    // Off by default: a request whose pipe exchange fails (no pipe, a failed
    // write or read, the host closing the pipe, a time-out) then gives no
    // message. When
    // on, such a request of a kind that has a message delivers one message of
    // its kind with its request id, whose record has IsResponseError set and
    // the failure's text as ErrorMessage; analytics events still give
    // nothing. Applies to requests whose exchange ends after the call; may
    // be called before Initialize.
    public static void SetTransportErrorMessages(bool enabled)
    {
      Exports.Api.SetTransportErrorMessages(enabled);
    }

    // How long a request waits for its answer to begin; TimeSpan.Zero, the
    // default, waits without limit. A request whose answer has not begun in
    // time fails ("The server did not answer in time.", a failed exchange as
    // above) and the library drops that connection; the next request
    // connects again. Requests wait for the pipe one after another, so a
    // host that never answers holds later requests back until this runs out.
    // Applies to answers waited for after the call; may be called before
    // Initialize.
    public static void SetRequestTimeout(TimeSpan timeout)
    {
      double milliseconds = Math.Ceiling(timeout.TotalMilliseconds);
      if (milliseconds < 0 || milliseconds > uint.MaxValue)
      {
        throw new ArgumentOutOfRangeException("timeout");
      }
      Exports.Api.SetRequestTimeout((uint)milliseconds);
    }

    // ---- Requests

    // Logs the user in with "public_profile".
    public static ulong Login()
    {
      return Exports.Api.Login();
    }

    // Logs the user in with these permissions, in this order.
    public static ulong Login(params LoginScope[] scopes)
    {
      if (scopes == null) throw new ArgumentNullException("scopes");
      int[] values = Array.ConvertAll(scopes, s => (int)s);
      return Exports.Api.Login_WithScopes((uint)values.Length, values.Length == 0 ? null : values);
    }

    public static ulong FeedShare(string toId = null, string link = null, string linkName = null,
                                  string linkCaption = null, string linkDescription = null,
                                  string pictureLink = null, string mediaSource = null)
    {
      return Exports.Api.FeedShare(T(toId), T(link), T(linkName), T(linkCaption),
                                   T(linkDescription), T(pictureLink), T(mediaSource));
    }

    // Buys the in-app product `productId`. Quantities of 0 are left out; a
    // negative one is sent as its unsigned 32-bit value. `requestId` is the
    // game's own text, sent along.
    public static ulong PurchaseIap(string productId, int quantity = 0, int quantityMin = 0,
                                    int quantityMax = 0, string requestId = null,
                                    string pricepointId = null, string testCurrency = null)
    {
      return Exports.Api.PurchaseIAP(T(productId), quantity, quantityMin, quantityMax, T(requestId),
                                     T(pricepointId), T(testCurrency));
    }

    // Buys the product at `productUrl`; otherwise as PurchaseIap.
    public static ulong PurchaseIapWithProductUrl(string productUrl, int quantity = 0,
                                                  int quantityMin = 0, int quantityMax = 0,
                                                  string requestId = null,
                                                  string pricepointId = null,
                                                  string testCurrency = null)
    {
      return Exports.Api.PurchaseIAPWithProductURL(T(productUrl), quantity, quantityMin,
                                                   quantityMax, T(requestId), T(pricepointId),
                                                   T(testCurrency));
    }

    public static ulong PayPremium()
    {
      return Exports.Api.PayPremium();
    }

    // Sends an app request to friends; `to`, `filters` and `excludeIds` go
    // as written. `maxRecipients` 0 is left out.
    public static ulong AppRequest(string message = null, string actionType = null,
                                   string objectId = null, string to = null,
                                   string filters = null, string excludeIds = null,
                                   int maxRecipients = 0, string data = null,
                                   string title = null)
    {
      return Exports.Api.AppRequest(T(message), T(actionType), T(objectId), T(to), T(filters),
                                    T(excludeIds), maxRecipients, T(data), T(title));
    }

    // The same, asking the platform to let the game send it
    // (AppRequest.Send on the answer).
    public static ulong AppRequestWithPreSendCallback(string message = null,
                                                      string actionType = null,
                                                      string objectId = null, string to = null,
                                                      string filters = null,
                                                      string excludeIds = null,
                                                      int maxRecipients = 0, string data = null,
                                                      string title = null)
    {
      return Exports.Api.AppRequestWithPreSendCallback(T(message), T(actionType), T(objectId),
                                                       T(to), T(filters), T(excludeIds),
                                                       maxRecipients, T(data), T(title));
    }

    // Logs an analytics event with the parameters of `parameters` (may be
    // null), which are read during the call only. Its answer pops as one
    // empty poll, not as a message.
    public static ulong LogAppEvent(string eventName, FormData parameters = null)
    {
      byte[] name = T(eventName);
      if (parameters == null) return Exports.Api.LogAppEvent(name, IntPtr.Zero);
      return parameters.Use(f => Exports.Api.LogAppEvent(name, f));
    }

    // The same with a value to sum (left out when 0).
    public static ulong LogAppEvent(string eventName, FormData parameters, float valueToSum)
    {
      byte[] name = T(eventName);
      if (parameters == null)
      {
        return Exports.Api.LogAppEventWithValueToSum(name, IntPtr.Zero, valueToSum);
      }
      return parameters.Use(f => Exports.Api.LogAppEventWithValueToSum(name, f, valueToSum));
    }

    // Logs the event "zv_mobile_activate_app".
    public static ulong ActivateApp()
    {
      return Exports.Api.ActivateApp();
    }

    public static ulong FetchEmberAccessToken()
    {
      return Exports.Api.FetchEmberAccessToken();
    }

    // ---- Messages

    // The oldest waiting answer, which the caller disposes; false when none
    // waits (an answered analytics event also gives one false). Never
    // blocks.
    public static bool TryPopMessage(out Message message)
    {
      IntPtr popped = Exports.Api.PopMessage();
      message = popped == IntPtr.Zero ? null : new Message(popped);
      return message != null;
    }

    // Every message waiting now, oldest first, up to the first empty poll;
    // the caller disposes each.
    public static IEnumerable<Message> PopMessages()
    {
      Message message;
      while (TryPopMessage(out message)) yield return message;
    }

    static byte[] T(string text)
    {
      return Utf8Text.Terminated(text);
    }
  }
}
