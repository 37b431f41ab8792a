// A feed share's answer (message type FeedShare).
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  /// <summary>A feed share's answer (<see cref="MessageType.FeedShare"/>).</summary>
  public sealed class FeedShare : MessageRecord
  {
    internal FeedShare(RecordHandle record) : base(record)
    {
      PostId = Exports.Api.FeedShare_GetPostID(record);
    }

    /// <summary>The id of the new post; 0 when the answer carried none.</summary>
    public ulong PostId { get; private set; }
  }
}
