// Analytics parameters for PlatformClient.LogAppEvent: a zvkFormData that
// the game owns, freed by Dispose (or by its handle's finalizer). Keys and
// values are texts, kept as UTF-8 bytes; keys are unique and ordered by
// their bytes.
//
// Thread rule: not thread-safe; one thread at a time, as the library asks.
using System;
using ZVK.Interop;
using ZVK.Platform.Interop;

namespace ZVK.Platform
{
  /// <summary>
  /// The parameters of an analytics event (<see cref="PlatformClient.LogAppEvent(string, FormData)"/>):
  /// texts by key, kept as UTF-8 in the library. Keys are unique and kept in
  /// the order of their bytes. Dispose it when done.
  /// </summary>
  /// <remarks>Not thread-safe: use one form from one thread at a time.</remarks>
  public sealed class FormData : IDisposable
  {
    readonly FormDataHandle handle;

    /// <summary>An empty form.</summary>
    /// <exception cref="OutOfMemoryException">The library could not make one.</exception>
    public FormData()
    {
      handle = Exports.Api.FormData_CreateNew();
      if (handle.IsInvalid)
      {
        handle.Dispose();
        throw new OutOfMemoryException("zvk_FormData_CreateNew returned null");
      }
    }

    internal FormDataHandle Handle
    {
      get { return handle; }
    }

    /// <summary>Sets the key's value, replacing an earlier one; a null value is the empty text.</summary>
    /// <exception cref="ArgumentNullException"><paramref name="key"/> is null.</exception>
    /// <exception cref="ObjectDisposedException">The form has been disposed.</exception>
    public void Set(string key, string value)
    {
      byte[] k = Key(key);
      byte[] v = Utf8Text.Bytes(value ?? string.Empty);
      Exports.Api.FormData_Set(handle, k, Length(k), v, Length(v));
    }

    /// <summary>
    /// The key's value, or the empty text when the key is absent; the text ends
    /// at a zero character inside the value.
    /// </summary>
    /// <exception cref="ArgumentNullException"><paramref name="key"/> is null.</exception>
    /// <exception cref="ObjectDisposedException">The form has been disposed.</exception>
    public string Get(string key)
    {
      byte[] k = Key(key);
      return Utf8Text.Read((b, s) => Exports.Api.FormData_Get(handle, k, Length(k), b, s));
    }

    /// <summary>The key's value, as <see cref="Get"/> and <see cref="Set"/>.</summary>
    /// <param name="key">The parameter's name.</param>
    public string this[string key]
    {
      get { return Get(key); }
      set { Set(key, value); }
    }

    /// <summary>Whether the form holds the key.</summary>
    /// <exception cref="ArgumentNullException"><paramref name="key"/> is null.</exception>
    /// <exception cref="ObjectDisposedException">The form has been disposed.</exception>
    public bool Contains(string key)
    {
      byte[] k = Key(key);
      return Exports.Api.FormData_Has(handle, k, Length(k));
    }

    /// <summary>Removes the key, if the form holds it.</summary>
    /// <exception cref="ArgumentNullException"><paramref name="key"/> is null.</exception>
    /// <exception cref="ObjectDisposedException">The form has been disposed.</exception>
    public void Remove(string key)
    {
      byte[] k = Key(key);
      Exports.Api.FormData_Delete(handle, k, Length(k));
    }

    /// <summary>Frees the form in the library; a second Dispose does nothing.</summary>
    public void Dispose()
    {
      handle.Dispose();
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
  }
}
