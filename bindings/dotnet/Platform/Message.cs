// One answer from the platform host: a zvkMessage handle that frees itself
// (zvk_FreeMessage, which also frees the record) when disposed or collected.
// Its typed views copy the record's fields into .NET values when asked for,
// so a view stays readable after the message is disposed; only
// AppRequest.Send and AppRequest.HasBeenSent need the message alive.
//
// Thread rule: a message may be read from any thread.
using System;
using System.Runtime.InteropServices;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  public sealed class Message : SafeHandle
  {
    internal Message(IntPtr handle) : base(IntPtr.Zero, true)
    {
      SetHandle(handle);
      Type = (MessageType)Exports.Api.Message_GetType(handle);
      RequestId = Exports.Api.Message_GetRequestID(handle);
    }

    public override bool IsInvalid
    {
      get { return handle == IntPtr.Zero; }
    }

    protected override bool ReleaseHandle()
    {
      Exports.Api.FreeMessage(handle);
      return true;
    }

    public MessageType Type { get; private set; }

    // The id that the request call returned for the request this message
    // answers (for an answer to AppRequest.Send, the id Send returned).
    public ulong RequestId { get; private set; }

    // The views: the message's record when it is of that kind, else null
    // (the library then logs one line naming the real type; compare Type
    // first to avoid it).
    public AccessToken AccessToken
    {
      get { return View((api, m) => api.Message_AccessToken(m), r => new AccessToken(r)); }
    }

    public FeedShare FeedShare
    {
      get { return View((api, m) => api.Message_FeedShare(m), r => new FeedShare(r)); }
    }

    public Purchase Purchase
    {
      get { return View((api, m) => api.Message_Purchase(m), r => new Purchase(r)); }
    }

    public AppRequest AppRequest
    {
      get { return View((api, m) => api.Message_AppRequest(m), r => new AppRequest(this, r)); }
    }

    public EmberAccessToken EmberAccessToken
    {
      get
      {
        return View((api, m) => api.Message_EmberAccessToken(m), r => new EmberAccessToken(r));
      }
    }

    // Runs `use` on the handle while holding a reference, so that a Dispose
    // on another thread cannot free the message meanwhile. Throws
    // ObjectDisposedException after Dispose.
    internal T Use<T>(Func<IntPtr, T> use)
    {
      bool added = false;
      try
      {
        DangerousAddRef(ref added);
        return use(handle);
      }
      finally
      {
        if (added) DangerousRelease();
      }
    }

    T View<T>(Func<IClientExports, IntPtr, IntPtr> record, Func<IntPtr, T> make) where T : class
    {
      return Use(m =>
      {
        IntPtr r = record(Exports.Api, m);
        return r == IntPtr.Zero ? null : make(r);
      });
    }
  }
}
