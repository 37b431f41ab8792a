// SolsticeNative's records as the binding declares them against their
// layout as the C compiler makes it (zvk_dotnet_struct_layout64 and, built
// with -m32, zvk_dotnet_struct_layout32). The 64-bit layout is compared
// with what this process's marshaller uses; the 32-bit one, which no
// process here can marshal, with the declared explicit offsets and sizes,
// which a 32-bit marshaller uses as they are.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using NUnit.Framework;
using ZVK.Solstice.Interop;

namespace ZVK.Tests.Solstice
{
  [TestFixture]
  public class StructLayoutTest
  {
    static Dictionary<string, int> NativeLayout(int bits)
    {
      string output;
      int status = TestFiles.Run(TestFiles.Bin("zvk_dotnet_struct_layout" + bits), "", out output);
      Assert.AreEqual(0, status);
      var layout = new Dictionary<string, int>();
      foreach (string line in output.Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries))
      {
        string[] parts = line.Split(' ');
        layout[parts[0]] = int.Parse(parts[1]);
      }
      Assert.AreEqual(bits / 8, layout["pointer"]);
      return layout;
    }

    static readonly Type[] Records = { typeof(ChunkRecord), typeof(ChunkMatch) };

    static FieldInfo[] Fields(Type record)
    {
      return record.GetFields(BindingFlags.Instance | BindingFlags.NonPublic | BindingFlags.Public);
    }

    [Test]
    public void SixtyFourBitLayoutIsTheMarshallers()
    {
      Assert.AreEqual(8, IntPtr.Size, "this test runs in a 64-bit process");
      Dictionary<string, int> native = NativeLayout(64);
      foreach (Type record in Records)
      {
        Assert.AreEqual(native[record.Name], Marshal.SizeOf(record), record.Name);
        FieldInfo[] fields = Fields(record);
        Assert.AreEqual(native.Keys.Count(k => k.StartsWith(record.Name + ".")), fields.Length);
        foreach (FieldInfo field in fields)
        {
          Assert.AreEqual(native[record.Name + "." + field.Name],
                          (int)Marshal.OffsetOf(record, field.Name), record.Name + "." + field.Name);
        }
      }
    }

    [Test]
    public void ThirtyTwoBitLayoutIsTheDeclaredOne()
    {
      Dictionary<string, int> native = NativeLayout(32);
      foreach (Type record in Records)
      {
        var layout = record.StructLayoutAttribute;
        Assert.AreEqual(LayoutKind.Explicit, layout.Value, record.Name);
        Assert.AreEqual(native[record.Name], layout.Size, record.Name);
        foreach (FieldInfo field in Fields(record))
        {
          var offset = (FieldOffsetAttribute)Attribute.GetCustomAttribute(
              field, typeof(FieldOffsetAttribute));
          Assert.AreEqual(native[record.Name + "." + field.Name], offset.Value,
                          record.Name + "." + field.Name);
        }
      }
    }
  }
}
