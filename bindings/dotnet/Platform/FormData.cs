// Analytics parameters for Platform.LogAppEvent: a zvkFormData that the
// game owns, freed by Dispose (or by the finalizer). Keys and values are
// texts, kept as UTF-8 bytes; keys are unique and ordered by their bytes.
//
// Thread rule: not thread-safe; one thread at a time, as the library asks.
using System;
using System.Runtime.InteropServices;
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  public sealed class FormData : IDisposable
  {
    readonly Handle handle;

    public FormData()
    {
      handle = new Handle(Exports.Api.FormData_CreateNew());
      if (handle.IsInvalid) throw new OutOfMemoryException("zvk_FormData_CreateNew returned null");
    }

    // Sets the key's value, replacing an earlier one.
    public void Set(string key, string value)
    {
      byte[] k = Key(key);
      byte[] v = Utf8Text.Bytes(value ?? string.Empty);
      Use(f => Exports.Api.FormData_Set(f, k, Length(k), v, Length(v)));
    }

    // The key's value, or the empty text when the key is absent; the text
    // ends at a zero character inside the value.
    public string Get(string key)
    {
      byte[] k = Key(key);
      return Use(f => Utf8Text.Read((b, s) => Exports.Api.FormData_Get(f, k, Length(k), b, s)));
    }

    public string this[string key]
    {
      get { return Get(key); }
      set { Set(key, value); }
    }

    public bool Contains(string key)
    {
      byte[] k = Key(key);
      return Use(f => Exports.Api.FormData_Has(f, k, Length(k)));
    }

    public void Remove(string key)
    {
      byte[] k = Key(key);
      Use(f => Exports.Api.FormData_Delete(f, k, Length(k)));
    }

    public void Dispose()
    {
      handle.Dispose();
    }

    // Runs `use` with the native pointer, held against a Dispose meanwhile.
    // Throws ObjectDisposedException after Dispose.
    internal T Use<T>(Func<IntPtr, T> use)
    {
      bool added = false;
      try
      {
        handle.DangerousAddRef(ref added);
        return use(handle.DangerousGetHandle());
      }
      finally
      {
        if (added) handle.DangerousRelease();
      }
    }

    void Use(Action<IntPtr> use)
    {
      Use(f =>
      {
        use(f);
        return true;
      });
    }

    static byte[] Key(string key)
    {
      if (key == null) throw new ArgumentNullException("key");
      return Utf8Text.Bytes(key);
    }

    static UIntPtr Length(byte[] bytes)
    {
      return new UIntPtr((uint)bytes.Length);
    }

    sealed class Handle : SafeHandle
    {
      internal Handle(IntPtr formData) : base(IntPtr.Zero, true)
      {
        SetHandle(formData);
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
  }
}
