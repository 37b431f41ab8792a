// One answer from the platform host. Disposing the message frees it and its
// record in the library (zvk_FreeMessage); a message that is never disposed
// is freed by its handle's finalizer. The typed views copy the record's
// fields into .NET values when asked for, so a view stays readable after
// the message is disposed; only AppRequest.Send and AppRequest.HasBeenSent
// need the message undisposed.
//
// Thread rule: a message may be read from any thread, and disposed from any
// thread; a view asked for at the same time as a Dispose either completes
// or throws ObjectDisposedException.
using System;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  /// <summary>
  /// One answer from the platform host, popped with
  /// <see cref="PlatformClient.TryPopMessage"/> or <see cref="PlatformClient.PopMessages"/>.
  /// Dispose it once read: that frees it and its record in the library.
  /// </summary>
  /// <remarks>
  /// Ask for the view that <see cref="Type"/> names; a view of another kind is
  /// null (and the library logs one line naming the real type). A view copies
  /// the record's fields when it is asked for, so it stays readable after the
  /// message is disposed. Any thread may read or dispose a message.
  /// </remarks>
  public sealed class Message : IDisposable
  {
    readonly MessageHandle handle;

    internal Message(MessageHandle handle)
    {
      this.handle = handle;
      IClientExports api = Exports.Api;
      Type = (MessageType)api.Message_GetType(handle);
      RequestId = api.Message_GetRequestID(handle);
    }

    /// <summary>The kind of answer, which names the view that holds it.</summary>
    public MessageType Type { get; private set; }

    /// <summary>
    /// The id that the request call returned for the request this message
    /// answers (for an answer to <see cref="ZVK.Platform.AppRequest.Send"/>,
    /// the id that Send returned).
    /// </summary>
    public ulong RequestId { get; private set; }

    /// <summary>The login's answer when <see cref="Type"/> is AccessToken, else null.</summary>
    /// <exception cref="ObjectDisposedException">The message has been disposed.</exception>
    public AccessToken AccessToken
    {
      get { return View(api => api.Message_AccessToken, r => new AccessToken(r)); }
    }

    /// <summary>The feed share's answer when <see cref="Type"/> is FeedShare, else null.</summary>
    /// <exception cref="ObjectDisposedException">The message has been disposed.</exception>
    public FeedShare FeedShare
    {
      get { return View(api => api.Message_FeedShare, r => new FeedShare(r)); }
    }

    /// <summary>The payment's answer when <see cref="Type"/> is Purchase, else null.</summary>
    /// <exception cref="ObjectDisposedException">The message has been disposed.</exception>
    public Purchase Purchase
    {
      get { return View(api => api.Message_Purchase, r => new Purchase(r)); }
    }

    /// <summary>The app request's answer when <see cref="Type"/> is AppRequest, else null.</summary>
    /// <exception cref="ObjectDisposedException">The message has been disposed.</exception>
    public AppRequest AppRequest
    {
      get { return View(api => api.Message_AppRequest, r => new AppRequest(handle, r)); }
    }

    /// <summary>
    /// The Ember access token when <see cref="Type"/> is EmberAccessToken, else null.
    /// </summary>
    /// <exception cref="ObjectDisposedException">The message has been disposed.</exception>
    public EmberAccessToken EmberAccessToken
    {
      get { return View(api => api.Message_EmberAccessToken, r => new EmberAccessToken(r)); }
    }

    /// <summary>
    /// Frees the message and its record in the library. Views already read
    /// stay readable; a second Dispose does nothing.
    /// </summary>
    public void Dispose()
    {
      handle.Dispose();
    }

    T View<T>(Func<IClientExports, Func<MessageHandle, IntPtr>> accessor,
              Func<RecordHandle, T> read) where T : class
    {
      using (RecordHandle record = RecordHandle.Of(handle, accessor(Exports.Api)))
      {
        return record.IsNull ? null : read(record);
      }
    }
  }
}
