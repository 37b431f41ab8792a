// An app request's answer (message type AppRequest). Send and HasBeenSent
// work on the message's record, so they need the message undisposed.
using System;
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  public sealed class AppRequest : MessageRecord
  {
    readonly Message message;

    internal AppRequest(Message message, IntPtr record) : base(record)
    {
      this.message = message;
      IClientExports api = Exports.Api;
      RequestObjectId = Utf8Text.Read((b, s) => api.AppRequest_GetRequestObjectId(record, b, s));
      To = Utf8Text.Read((b, s) => api.AppRequest_GetTo(record, b, s));
    }

    public string RequestObjectId { get; private set; }

    // The recipients exactly as the platform gave them.
    public string To { get; private set; }

    // Whether the request has been sent (by the platform, or by Send).
    // Throws ObjectDisposedException once the message is disposed.
    public bool HasBeenSent
    {
      get { return WithRecord(r => Exports.Api.AppRequest_HasBeenSent(r)); }
    }

    // Sends a request that the platform has not sent (and the user did not
    // cancel) and marks it sent. Returns the send request's id, whose answer
    // arrives as a new AppRequest message, or 0 when nothing was sent. Do
    // not call it for one message from two threads at once.
    public ulong Send()
    {
      return WithRecord(r => Exports.Api.AppRequest_Send(r));
    }

    T WithRecord<T>(Func<IntPtr, T> use)
    {
      // The record pointer is asked for again under the message's
      // reference: the library gives the same pointer for the same message.
      return message.Use(m => use(Exports.Api.Message_AppRequest(m)));
    }
  }
}
