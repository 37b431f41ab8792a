// The native declarations themselves, against the public headers: every
// export is bound, with its number of arguments, under the caller-cleans-up
// convention, every C bool as one byte, and no text through the marshaller's
// own string conversion. Mono reads a four-byte bool return right by luck,
// so running the other tests on Mono would not show a missing attribute.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text.RegularExpressions;
using NUnit.Framework;

namespace ZVK.Tests.Declarations
{
  [TestFixture]
  public class DeclarationsTest
  {
    static readonly Assembly[] Bindings = {
      typeof(ZVK.Platform.Platform).Assembly, typeof(ZVK.Solstice.Scanner).Assembly,
      typeof(ZVK.CaptureProbe.DesktopDuplication).Assembly,
    };

    // The library file names and the header that declares their exports.
    static readonly Dictionary<string, string> Headers = new Dictionary<string, string> {
      { "LibZVKPlatform64", "client/zvk_platform.h" },
      { "LibZVKPlatform32", "client/zvk_platform.h" },
      { "SolsticeNative", "solstice/solstice_native.h" },
      { "CaptureProbe", "capture_probe/capture_probe.h" },
    };

    static IEnumerable<Tuple<MethodInfo, DllImportAttribute>> Imports(string library)
    {
      const BindingFlags all = BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;
      return from assembly in Bindings
             from type in assembly.GetTypes()
             from method in type.GetMethods(all)
             let import = (DllImportAttribute)method.GetCustomAttributes(
                 typeof(DllImportAttribute), false).FirstOrDefault()
             where import != null && import.Value == library
             select Tuple.Create(method, import);
    }

    // Each exported function of the header: its name and number of
    // arguments.
    static Dictionary<string, int> Exports(string header)
    {
      string source = Environment.GetEnvironmentVariable("ZVK_SOURCE_DIR");
      Assert.IsNotNull(source, "ZVK_SOURCE_DIR names the source tree");
      string text = File.ReadAllText(Path.Combine(source, header));
      text = Regex.Replace(text, @"/\*.*?\*/", " ", RegexOptions.Singleline);
      var exports = new Dictionary<string, int>();
      foreach (Match m in Regex.Matches(text, @"[A-Z_]+_EXPORT\b[^;(]*?\b(\w+)\s*\(([^)]*)\)\s*;"))
      {
        string parameters = m.Groups[2].Value.Trim();
        exports[m.Groups[1].Value] =
            parameters == "void" || parameters.Length == 0 ? 0 : parameters.Split(',').Length;
      }
      Assert.IsNotEmpty(exports, header);
      return exports;
    }

    static bool IsOneByte(ICustomAttributeProvider provider)
    {
      var marshal = (MarshalAsAttribute)provider.GetCustomAttributes(
          typeof(MarshalAsAttribute), false).FirstOrDefault();
      return marshal != null && marshal.Value == UnmanagedType.U1;
    }

    [TestCase("LibZVKPlatform64")]
    [TestCase("LibZVKPlatform32")]
    [TestCase("SolsticeNative")]
    [TestCase("CaptureProbe")]
    public void EveryExportIsBoundAsTheHeaderDeclaresIt(string library)
    {
      Dictionary<string, int> exports = Exports(Headers[library]);
      var bound = new Dictionary<string, int>();
      foreach (var import in Imports(library))
      {
        MethodInfo method = import.Item1;
        string name = import.Item2.EntryPoint ?? method.Name;
        bound[name] = method.GetParameters().Length;
        Assert.AreEqual(CallingConvention.Cdecl, import.Item2.CallingConvention, name);
        Assert.AreNotEqual(typeof(string), method.ReturnType, name + " returns a text it does not own");
        if (method.ReturnType == typeof(bool)) Assert.IsTrue(IsOneByte(method.ReturnParameter), name);
        foreach (ParameterInfo p in method.GetParameters())
        {
          Assert.AreNotEqual(typeof(string), p.ParameterType, name + ": texts go as UTF-8 bytes");
          if (p.ParameterType == typeof(bool)) Assert.IsTrue(IsOneByte(p), name + " " + p.Name);
        }
      }
      CollectionAssert.AreEquivalent(exports, bound);
    }

    [Test]
    public void CallbacksUseTheCallerCleansUpConvention()
    {
      var callbacks = from assembly in Bindings
                      from type in assembly.GetTypes()
                      where type.IsSubclassOf(typeof(MulticastDelegate))
                      from import in Imports("LibZVKPlatform64").Concat(Imports("SolsticeNative"))
                      where import.Item1.GetParameters().Any(p => p.ParameterType == type)
                      select type;
      CollectionAssert.AreEquivalent(new[] { "LogFunc", "ProgressCallback" },
                                     callbacks.Distinct().Select(t => t.Name));
      foreach (Type callback in callbacks.Distinct())
      {
        var convention = (UnmanagedFunctionPointerAttribute)callback.GetCustomAttributes(
            typeof(UnmanagedFunctionPointerAttribute), false).Single();
        Assert.AreEqual(CallingConvention.Cdecl, convention.CallingConvention, callback.Name);
      }
    }
  }
}
