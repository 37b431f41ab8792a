// A feed share's answer (message type FeedShare).
using System;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  public sealed class FeedShare : MessageRecord
  {
    internal FeedShare(IntPtr record) : base(record)
    {
      PostId = Exports.Api.FeedShare_GetPostID(record);
    }

    // 0 when the answer carried none.
    public ulong PostId { get; private set; }
  }
}
