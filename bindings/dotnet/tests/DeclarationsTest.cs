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
      typeof(ZVK.Platform.PlatformClient).Assembly, typeof(ZVK.Solstice.Scanner).Assembly,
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

    // The client library's handles (messages, form data, records) cross as
    // SafeHandles, so that the marshaller holds each for the call; a raw
    // pointer is left only where a handle is released, where a record
    // pointer is read into its handle, and for the static name texts.
    [Test]
    public void ClientHandlesCrossAsSafeHandles()
    {
      var rawPointers = new List<string>();
      foreach (var import in Imports("LibZVKPlatform64"))
      {
        MethodInfo method = import.Item1;
        foreach (ParameterInfo p in method.GetParameters())
        {
          if (p.ParameterType == typeof(IntPtr)) rawPointers.Add(method.Name + "(" + p.Name + ")");
        }
        if (method.ReturnType == typeof(IntPtr)) rawPointers.Add(method.Name + " returns");
      }
      CollectionAssert.AreEquivalent(
          new[] {
            "zvk_FreeMessage(message)", "zvk_FormData_Dispose(formData)",
            "zvk_Message_AccessToken returns", "zvk_Message_FeedShare returns",
            "zvk_Message_Purchase returns", "zvk_Message_AppRequest returns",
            "zvk_Message_EmberAccessToken returns", "zvkLoginScope_ToString returns",
            "zvkMessageType_ToString returns", "zvkPlatformInitializeResult_ToString returns",
            "zvkPlatformInitializeResult_Describe returns",
          },
          rawPointers);
      foreach (Assembly assembly in Bindings)
      {
        foreach (Type type in assembly.GetExportedTypes())
        {
          Assert.IsFalse(typeof(SafeHandle).IsAssignableFrom(type), type + " is public");
          Assert.IsFalse(type.Namespace.EndsWith("." + type.Name), type + " is named like its namespace");
        }
      }
    }

    // The header's named constants are the values of the C# enumerations.
    [TestCase("ZVK_MESSAGE_TYPE_", typeof(ZVK.Platform.MessageType))]
    [TestCase("ZVK_INITIALIZE_", typeof(ZVK.Platform.InitializeResult))]
    public void HeaderConstantsAreTheEnumerations(string prefix, Type enumeration)
    {
      string source = Environment.GetEnvironmentVariable("ZVK_SOURCE_DIR");
      string text = File.ReadAllText(Path.Combine(source, "client/zvk_platform.h"));
      var constants = new Dictionary<string, int>();
      foreach (Match m in Regex.Matches(text, "\\b" + prefix + "(\\w+) = (-?\\d+)"))
      {
        // ACCESS_TOKEN -> AccessToken
        string name = string.Concat(m.Groups[1].Value.Split('_').Select(
            w => w.Substring(0, 1) + w.Substring(1).ToLowerInvariant()));
        constants[name] = int.Parse(m.Groups[2].Value);
      }
      var values = Enum.GetNames(enumeration).ToDictionary(
          n => n, n => (int)Enum.Parse(enumeration, n));
      CollectionAssert.AreEquivalent(values, constants);
    }

    // Every assembly carries the kit's version, from the one version header.
    [Test]
    public void AssembliesCarryTheKitsVersion()
    {
      string source = Environment.GetEnvironmentVariable("ZVK_SOURCE_DIR");
      string header = File.ReadAllText(Path.Combine(source, "version/zvk_platform_version.h"));
      Func<string, int> part = name => int.Parse(
          Regex.Match(header, "ZVK_PLATFORM_VERSION_" + name + " (\\d+)").Groups[1].Value);
      var expected = new Version(part("MAJOR"), part("MINOR"), part("PATCH"), 0);
      foreach (Assembly assembly in Bindings)
      {
        Assert.AreEqual(expected, assembly.GetName().Version, assembly.FullName);
      }
    }

    // The kit's README lists every public member: each public type has a
    // bullet that names it and all of its members (a constructor as
    // "Type(", an indexer as "Item").
    [Test]
    public void KitReadmeListsEveryPublicMember()
    {
      string source = Environment.GetEnvironmentVariable("ZVK_SOURCE_DIR");
      string[] lines = File.ReadAllLines(Path.Combine(source, "docs/kit-readme.md"));
      const BindingFlags declared = BindingFlags.Public | BindingFlags.Instance |
                                    BindingFlags.Static | BindingFlags.DeclaredOnly;
      var missing = new List<string>();
      foreach (Assembly assembly in Bindings)
      {
        foreach (Type type in assembly.GetExportedTypes())
        {
          int at = Array.FindIndex(lines, l => l.StartsWith("- `" + type.Name + "`"));
          if (at < 0)
          {
            missing.Add(type.Name);
            continue;
          }
          string bullet = lines[at];
          for (int i = at + 1; i < lines.Length && lines[i].StartsWith("  "); ++i)
          {
            bullet += " " + lines[i].Trim();
          }
          foreach (MemberInfo member in type.GetMembers(declared))
          {
            var method = member as MethodBase;
            if (method != null && method.IsSpecialName && !method.IsConstructor) continue;
            if (type.IsEnum && member.Name == "value__") continue;
            string name = member.MemberType == MemberTypes.Constructor ? type.Name + "(" : member.Name;
            string pattern = name.EndsWith("(") ? Regex.Escape(name) : "\\b" + Regex.Escape(name) + "\\b";
            if (!Regex.IsMatch(bullet, pattern)) missing.Add(type.Name + "." + name);
          }
        }
      }
      CollectionAssert.IsEmpty(missing, "not in docs/kit-readme.md's list of C# members");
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
      CollectionAssert.AreEquivalent(
          new[] { "LogFunc", "ProgressCallback", "ChunkHitCallback", "ScanProgressCallback" },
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
