// The client library's handles as the P/Invoke declarations take and give
// them. A SafeHandle argument makes the marshaller hold a reference on the
// handle for the length of the call, so a Dispose on another thread frees
// the native object only after every call that uses it has returned, and a
// call on a disposed handle throws ObjectDisposedException before it
// reaches the library.
//
// The marshaller makes the handles that the library returns (zvk_PopMessage,
// zvk_FormData_CreateNew, a record accessor) through their parameterless
// constructors; a NULL comes back as an invalid handle.
using System;
using System.Runtime.InteropServices;

namespace ZVK.Platform.Interop
{
  // A zvkMessage that this process owns; disposing it frees the message and
  // its record (zvk_FreeMessage).
  internal sealed class MessageHandle : SafeHandle
  {
    public MessageHandle() : base(IntPtr.Zero, true)
    {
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
  }

  // A zvkFormData that this process owns; disposing it frees it
  // (zvk_FormData_Dispose).
  internal sealed class FormDataHandle : SafeHandle
  {
    // The handle that stands for "no form data" (NULL) in a call.
    internal static readonly FormDataHandle None = new FormDataHandle();

    public FormDataHandle() : base(IntPtr.Zero, true)
    {
    }

    public override bool IsInvalid
    {
      get { return handle == IntPtr.Zero; }
    }

    protected override bool ReleaseHandle()
    {
      Exports.Api.FormData_Dispose(handle);
      return true;
    }
  }

  // A record (zvkAccessToken, zvkPurchase, ...), which the library frees
  // with the message that owns it. A record handle holds a reference on its
  // message for as long as it lives, so the message's memory stays until
  // both are disposed; a record that no message owns (the active access
  // token, which lives as long as the process) has no message. This is the
  // binding's one hand-taken reference: the marshaller holds the record
  // handle during each call, and the record handle holds the message.
  internal sealed class RecordHandle : SafeHandle
  {
    MessageHandle message;

    // For the marshaller: a record that no message owns.
    public RecordHandle() : base(IntPtr.Zero, true)
    {
    }

    // The record of `message` that `accessor` (a typed zvk_Message_*
    // accessor) returns; IsNull when the message is of another kind. The
    // reference on the message is taken before the record pointer is read.
    // Throws ObjectDisposedException when the message has been disposed.
    internal static RecordHandle Of(MessageHandle message, Func<MessageHandle, IntPtr> accessor)
    {
      var record = new RecordHandle();
      bool added = false;
      message.DangerousAddRef(ref added);
      record.message = message;
      try
      {
        record.SetHandle(accessor(message));
      }
      catch
      {
        record.Dispose();
        throw;
      }
      return record;
    }

    // True when the library gave no record.
    internal bool IsNull
    {
      get { return handle == IntPtr.Zero; }
    }

    // A handle that holds its message must be released even without a
    // record, so only a handle with neither counts as invalid.
    public override bool IsInvalid
    {
      get { return handle == IntPtr.Zero && message == null; }
    }

    protected override bool ReleaseHandle()
    {
      MessageHandle owner = message;
      message = null;
      if (owner != null) owner.DangerousRelease();
      return true;
    }
  }
}
