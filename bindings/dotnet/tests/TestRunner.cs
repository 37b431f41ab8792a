// ZVK.Tests.Runner.exe: runs NUnit's console runner inside a process whose
// command line may carry the platform host's options. The client library
// reads "/pn" and "/app_request_ids" from the process's own command line,
// and nunit-console would take them for test files, so this runner removes
// them before handing the rest to NUnit.
//
//   mono ZVK.Tests.Runner.exe [nunit-console arguments...] [/pn NAME] [/app_request_ids IDS]
//   mono ZVK.Tests.Runner.exe --initialize APP-ID [/pn NAME]
//     initialises the client library and prints the result's name: a fresh
//     process for the tests of initialisation.
using System;
using System.Collections.Generic;

namespace ZVK.Tests
{
  static class TestRunner
  {
    static int Main(string[] args)
    {
      var rest = new List<string>();
      for (int i = 0; i < args.Length; ++i)
      {
        if ((args[i] == "/pn" || args[i] == "/app_request_ids") && i + 1 < args.Length)
        {
          ++i;
          continue;
        }
        rest.Add(args[i]);
      }
      if (rest.Count == 2 && rest[0] == "--initialize")
      {
        try
        {
          Console.WriteLine(ZVK.Platform.PlatformClient.Initialize(rest[1]));
          Console.WriteLine("initialized=" + ZVK.Platform.PlatformClient.IsInitialized);
        }
        catch (DllNotFoundException e)
        {
          Console.WriteLine("DllNotFoundException: " + e.Message);
        }
        return 0;
      }
      return NUnit.ConsoleRunner.Runner.Main(rest.ToArray());
    }
  }
}
