// The library's log sink as a .NET event.
//
// The first handler added installs the binding's sink (and every later
// addition installs it again, so that it comes back after another
// application domain removed its own). The sink's delegate lives in a
// static field for as long as the library may call it. It runs on the
// library's worker threads, several at once; it hands every line to each
// handler in turn and drops whatever a handler throws, because an exception
// must not unwind into the library's threads.
//
// When this application domain unloads (an engine reloading its scripts) or
// the process exits, the sink is removed: the library gets a null sink,
// which turns its logging off until a handler is added again. The sink is
// process-wide: the domain that added a handler last receives the lines.
using System;
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  /// <summary>
  /// The library's log lines as a .NET event. The handlers run on the
  /// library's worker threads, several at once; whatever a handler throws is
  /// dropped. When this application domain unloads or the process exits,
  /// the library's logging is turned off until a handler is added again.
  /// </summary>
  public static class PlatformLog
  {
    static readonly object Gate = new object();
    static readonly LogFunc Sink = OnLine;
    static volatile EventHandler<PlatformLogEventArgs> handlers;
    static bool hooked;

    /// <summary>Raised for every line the library logs; the sender is null.</summary>
    public static event EventHandler<PlatformLogEventArgs> LineLogged
    {
      add
      {
        lock (Gate)
        {
          handlers = (EventHandler<PlatformLogEventArgs>)Delegate.Combine(handlers, value);
          if (!hooked)
          {
            AppDomain.CurrentDomain.DomainUnload += OnUnload;
            AppDomain.CurrentDomain.ProcessExit += OnUnload;
            hooked = true;
          }
          Exports.Api.SetPlatformLogFunc(Sink);
        }
      }
      remove
      {
        lock (Gate)
        {
          handlers = (EventHandler<PlatformLogEventArgs>)Delegate.Remove(handlers, value);
        }
      }
    }

    static void OnUnload(object sender, EventArgs e)
    {
      lock (Gate)
      {
        handlers = null;
        Exports.Api.SetPlatformLogFunc(null);
      }
    }

    static void OnLine(IntPtr tag, IntPtr message)
    {
      try
      {
        EventHandler<PlatformLogEventArgs> current = handlers;
        if (current == null) return;
        var line = new PlatformLogEventArgs(Utf8Text.FromPointer(tag), Utf8Text.FromPointer(message));
        foreach (EventHandler<PlatformLogEventArgs> handler in current.GetInvocationList())
        {
          try
          {
            handler(null, line);
          }
          catch (Exception)
          {
            // Dropped: see the class comment.
          }
        }
      }
      catch (Exception)
      {
        // Nothing may leave the sink.
      }
    }
  }

  /// <summary>One line of the library's log.</summary>
  public sealed class PlatformLogEventArgs : EventArgs
  {
    /// <summary>A line with its tag and text.</summary>
    public PlatformLogEventArgs(string tag, string message)
    {
      Tag = tag;
      Message = message;
    }

    /// <summary>The library's source file that logs (for instance "ZVK_Message").</summary>
    public string Tag { get; private set; }

    /// <summary>The line's text.</summary>
    public string Message { get; private set; }
  }
}
