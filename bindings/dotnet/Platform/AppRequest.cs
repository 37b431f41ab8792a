// An app request's answer (message type AppRequest). Send and HasBeenSent
// work on the message's record, so they need the message undisposed.
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  /// <summary>
  /// An app request's answer (<see cref="MessageType.AppRequest"/>). An app
  /// request made with <see cref="PlatformClient.AppRequestWithPreSendCallback"/>
  /// is left for the game to send with <see cref="Send"/>.
  /// </summary>
  public sealed class AppRequest : MessageRecord
  {
    readonly MessageHandle message;

    internal AppRequest(MessageHandle message, RecordHandle record) : base(record)
    {
      this.message = message;
      IClientExports api = Exports.Api;
      RequestObjectId = Utf8Text.Read((b, s) => api.AppRequest_GetRequestObjectId(record, b, s));
      To = Utf8Text.Read((b, s) => api.AppRequest_GetTo(record, b, s));
    }

    /// <summary>The platform's id of the request object.</summary>
    public string RequestObjectId { get; private set; }

    /// <summary>The recipients exactly as the platform gave them.</summary>
    public string To { get; private set; }

    /// <summary>Whether the request has been sent (by the platform, or by <see cref="Send"/>).</summary>
    /// <exception cref="System.ObjectDisposedException">The message has been disposed.</exception>
    public bool HasBeenSent
    {
      get
      {
        using (RecordHandle record = Record()) return Exports.Api.AppRequest_HasBeenSent(record);
      }
    }

    /// <summary>
    /// Sends a request that the platform has not sent (and the user did not
    /// cancel) and marks it sent. Do not call it for one message from two
    /// threads at once.
    /// </summary>
    /// <returns>
    /// The send request's id, whose answer arrives as a new AppRequest
    /// message, or 0 when nothing was sent.
    /// </returns>
    /// <exception cref="System.ObjectDisposedException">The message has been disposed.</exception>
    public ulong Send()
    {
      using (RecordHandle record = Record()) return Exports.Api.AppRequest_Send(record);
    }

    // The record is asked for again under a reference on the message: the
    // library gives the same pointer for the same message.
    RecordHandle Record()
    {
      return RecordHandle.Of(message, Exports.Api.Message_AppRequest);
    }
  }
}
