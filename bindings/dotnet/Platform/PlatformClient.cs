// The client library for a .NET game: initialisation, the requests and the
// message queue. (Named PlatformClient, not Platform, so that no type is
// named like its namespace.)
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
  /// <summary>
  /// The platform for a .NET game: initialisation, the requests and the
  /// message queue.
  /// </summary>
  /// <remarks>
  /// Every request returns at once with its request id (0 before
  /// initialisation); its answer arrives later as a <see cref="Message"/>,
  /// which the game polls for with <see cref="TryPopMessage"/> or
  /// <see cref="PopMessages"/>, typically once a frame. Request ids are
  /// unique and increase, but are not consecutive: match answers to calls by
  /// <see cref="Message.RequestId"/>. Texts go to the library as UTF-8; null
  /// leaves an optional text out. Every member may be called from any
  /// thread, except Initialize, which one thread at a time calls. The first
  /// call loads the native library (LibZVKPlatform64 in a 64-bit process,
  /// LibZVKPlatform32 in a 32-bit one) and throws
  /// <see cref="DllNotFoundException"/>, naming the file, when it cannot.
  /// </remarks>
  public static class PlatformClient
  {
    /// <summary>
    /// Initialises the library for the application <paramref name="appId"/>
    /// (decimal text). The pipe to the platform host comes from the "/pn"
    /// option that the host put on the process's command line. A later call
    /// keeps the first app id and only retries the connection.
    /// </summary>
    /// <returns>The result; <see cref="PlatformNames.Describe"/> says it in words.</returns>
    /// <exception cref="DllNotFoundException">The native library cannot be loaded.</exception>
    public static InitializeResult Initialize(string appId)
    {
      return (InitializeResult)Exports.Api.PlatformInitializeWindows(Utf8Text.Terminated(appId));
    }

    /// <summary>Initialises the library for the application <paramref name="appId"/>, as <see cref="Initialize(string)"/>.</summary>
    /// <exception cref="DllNotFoundException">The native library cannot be loaded.</exception>
    public static InitializeResult Initialize(ulong appId)
    {
      return Initialize(appId.ToString(System.Globalization.CultureInfo.InvariantCulture));
    }

    /// <summary>True once Initialize set the library up (Success or PipeUnavailable).</summary>
    public static bool IsInitialized
    {
      get { return Exports.Api.IsPlatformInitialized(); }
    }

    /// <summary>True once a login answer carried a token; stays true.</summary>
    public static bool IsLoggedIn
    {
      get { return Exports.Api.IsLoggedIn(); }
    }

    /// <summary>The token of the latest login that carried one, or null.</summary>
    public static AccessToken ActiveAccessToken
    {
      get
      {
        using (RecordHandle record = Exports.Api.AccessToken_GetActiveAccessToken())
        {
          return record.IsNull ? null : new AccessToken(record);
        }
      }
    }

    /// <summary>
    /// The app request ids that the launcher passed with "/app_request_ids",
    /// read from the command line at every call; needs no initialisation.
    /// </summary>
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

    /// <summary>
    /// Whether a failed request still gives a message. Off by default: a
    /// request whose pipe exchange fails (no pipe, a failed write or read, the
    /// host closing the pipe, a time-out) then gives no message. When on, such
    /// a request of a kind that has a message delivers one message of its
    /// kind with its request id, whose record has
    /// <see cref="MessageRecord.IsResponseError"/> set and the failure's text
    /// as <see cref="MessageRecord.ErrorMessage"/>; analytics events still give
    /// nothing. Applies to requests whose exchange ends after the call; may be
    /// called before Initialize.
    /// </summary>
    public static void SetTransportErrorMessages(bool enabled)
    {
      Exports.Api.SetTransportErrorMessages(enabled);
    }

    /// <summary>
    /// How long a request waits for its answer to begin, to the next whole
    /// millisecond; <see cref="TimeSpan.Zero"/>, the default, waits without
    /// limit. A request whose answer has not begun in time fails ("The server
    /// did not answer in time.", a failed exchange as for
    /// <see cref="SetTransportErrorMessages"/>) and the library drops that
    /// connection; the next request connects again. Requests wait for the pipe
    /// one after another, so a host that never answers holds later requests
    /// back until this runs out. Applies to answers waited for after the call;
    /// may be called before Initialize.
    /// </summary>
    /// <exception cref="ArgumentOutOfRangeException">
    /// <paramref name="timeout"/> is negative or above 2^32 - 1 milliseconds.
    /// </exception>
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

    /// <summary>Logs the user in with the permission "public_profile".</summary>
    /// <returns>The request id; its answer is an AccessToken message.</returns>
    public static ulong Login()
    {
      return Exports.Api.Login();
    }

    /// <summary>Logs the user in with these permissions, in this order.</summary>
    /// <returns>The request id; its answer is an AccessToken message.</returns>
    public static ulong Login(params LoginScope[] scopes)
    {
      if (scopes == null) throw new ArgumentNullException("scopes");
      int[] values = Array.ConvertAll(scopes, s => (int)s);
      return Exports.Api.Login_WithScopes((uint)values.Length, values.Length == 0 ? null : values);
    }

    /// <summary>Shares a post to the user's feed; every text may be null (left out).</summary>
    /// <returns>The request id; its answer is a FeedShare message.</returns>
    public static ulong FeedShare(string toId = null, string link = null, string linkName = null,
                                  string linkCaption = null, string linkDescription = null,
                                  string pictureLink = null, string mediaSource = null)
    {
      return Exports.Api.FeedShare(Utf8(toId), Utf8(link), Utf8(linkName), Utf8(linkCaption),
                                   Utf8(linkDescription), Utf8(pictureLink), Utf8(mediaSource));
    }

    /// <summary>
    /// Buys the in-app product <paramref name="productId"/>. Quantities of 0
    /// are left out; a negative one is sent as its unsigned 32-bit value.
    /// <paramref name="requestId"/> is the game's own text, sent along and
    /// given back as <see cref="Purchase.RequestId"/>.
    /// </summary>
    /// <returns>The request id; its answer is a Purchase message.</returns>
    public static ulong PurchaseIap(string productId, int quantity = 0, int quantityMin = 0,
                                    int quantityMax = 0, string requestId = null,
                                    string pricepointId = null, string testCurrency = null)
    {
      return Exports.Api.PurchaseIAP(Utf8(productId), quantity, quantityMin, quantityMax, Utf8(requestId),
                                     Utf8(pricepointId), Utf8(testCurrency));
    }

    /// <summary>Buys the product at <paramref name="productUrl"/>; otherwise as <see cref="PurchaseIap"/>.</summary>
    /// <returns>The request id; its answer is a Purchase message.</returns>
    public static ulong PurchaseIapWithProductUrl(string productUrl, int quantity = 0,
                                                  int quantityMin = 0, int quantityMax = 0,
                                                  string requestId = null,
                                                  string pricepointId = null,
                                                  string testCurrency = null)
    {
      return Exports.Api.PurchaseIAPWithProductURL(Utf8(productUrl), quantity, quantityMin,
                                                   quantityMax, Utf8(requestId), Utf8(pricepointId),
                                                   Utf8(testCurrency));
    }

    /// <summary>Buys the premium offer.</summary>
    /// <returns>The request id; its answer is a Purchase message.</returns>
    public static ulong PayPremium()
    {
      return Exports.Api.PayPremium();
    }

    /// <summary>
    /// Sends an app request to friends; <paramref name="to"/>,
    /// <paramref name="filters"/> and <paramref name="excludeIds"/> go as
    /// written, texts may be null and <paramref name="maxRecipients"/> 0 is
    /// left out.
    /// </summary>
    /// <returns>The request id; its answer is an AppRequest message.</returns>
    public static ulong AppRequest(string message = null, string actionType = null,
                                   string objectId = null, string to = null,
                                   string filters = null, string excludeIds = null,
                                   int maxRecipients = 0, string data = null,
                                   string title = null)
    {
      return Exports.Api.AppRequest(Utf8(message), Utf8(actionType), Utf8(objectId), Utf8(to), Utf8(filters),
                                    Utf8(excludeIds), maxRecipients, Utf8(data), Utf8(title));
    }

    /// <summary>
    /// As <see cref="AppRequest"/>, asking the platform to let the game send
    /// the request itself (<see cref="ZVK.Platform.AppRequest.Send"/> on the answer).
    /// </summary>
    /// <returns>The request id; its answer is an AppRequest message.</returns>
    public static ulong AppRequestWithPreSendCallback(string message = null,
                                                      string actionType = null,
                                                      string objectId = null, string to = null,
                                                      string filters = null,
                                                      string excludeIds = null,
                                                      int maxRecipients = 0, string data = null,
                                                      string title = null)
    {
      return Exports.Api.AppRequestWithPreSendCallback(Utf8(message), Utf8(actionType), Utf8(objectId),
                                                       Utf8(to), Utf8(filters), Utf8(excludeIds),
                                                       maxRecipients, Utf8(data), Utf8(title));
    }

    /// <summary>
    /// Logs an analytics event with the parameters of
    /// <paramref name="parameters"/> (may be null), which are read during the
    /// call only.
    /// </summary>
    /// <returns>
    /// The request id. Its answer is no message but one empty poll: see
    /// <see cref="TryPopMessage"/>.
    /// </returns>
    /// <exception cref="ObjectDisposedException"><paramref name="parameters"/> has been disposed.</exception>
    public static ulong LogAppEvent(string eventName, FormData parameters = null)
    {
      return Exports.Api.LogAppEvent(Utf8(eventName), Parameters(parameters));
    }

    /// <summary>As <see cref="LogAppEvent(string, FormData)"/>, with a value to sum (left out when 0).</summary>
    /// <returns>The request id; its answer is one empty poll.</returns>
    /// <exception cref="ObjectDisposedException"><paramref name="parameters"/> has been disposed.</exception>
    public static ulong LogAppEvent(string eventName, FormData parameters, float valueToSum)
    {
      return Exports.Api.LogAppEventWithValueToSum(Utf8(eventName), Parameters(parameters),
                                                   valueToSum);
    }

    /// <summary>Logs the analytics event "zv_mobile_activate_app".</summary>
    /// <returns>The request id; its answer is one empty poll.</returns>
    public static ulong ActivateApp()
    {
      return Exports.Api.ActivateApp();
    }

    /// <summary>Fetches the user's access token of the sister platform Ember.</summary>
    /// <returns>The request id; its answer is an EmberAccessToken message.</returns>
    public static ulong FetchEmberAccessToken()
    {
      return Exports.Api.FetchEmberAccessToken();
    }

    // ---- Messages

    /// <summary>
    /// Takes the oldest waiting answer, which the caller disposes. Never
    /// blocks.
    /// </summary>
    /// <param name="message">The answer, or null.</param>
    /// <returns>
    /// False when nothing waits, and also once for every answered analytics
    /// event (<see cref="LogAppEvent(string, FormData)"/>,
    /// <see cref="ActivateApp"/>), whose answer is an empty entry in the
    /// queue with possibly more messages behind it.
    /// </returns>
    public static bool TryPopMessage(out Message message)
    {
      MessageHandle popped = Exports.Api.PopMessage();
      if (popped.IsInvalid)
      {
        popped.Dispose();
        message = null;
        return false;
      }
      message = new Message(popped);
      return true;
    }

    /// <summary>
    /// The messages waiting now, oldest first, up to the first empty poll; the
    /// caller disposes each. An answered analytics event's empty entry ends
    /// the sequence too, and what waits behind it comes with the next call: a
    /// game that polls every frame gets it on the next frame.
    /// </summary>
    public static IEnumerable<Message> PopMessages()
    {
      Message message;
      while (TryPopMessage(out message)) yield return message;
    }

    static FormDataHandle Parameters(FormData parameters)
    {
      return parameters == null ? FormDataHandle.None : parameters.Handle;
    }

    static byte[] Utf8(string text)
    {
      return Utf8Text.Terminated(text);
    }
  }
}
