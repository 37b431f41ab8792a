// Initialisation as a game meets it: each case starts the probe game as a
// real process, with the command line that matters, next to a real pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "os/named_pipe.h"
#include "tests/support/child_output.h"
#include "tools/platform_host/many_instance_host.h"
#include "tools/platform_host/platform_host.h"

namespace ZVK::Testing {
namespace {

// Runs the probe as a child process with a chosen command line and compares the named values in
// its output, so that a case starts from a library nobody has initialised yet. InitArgs makes the
// probe's own arguments, and pipe options go before them. Result 0 means connected, -10 an app id
// that cannot be used, -11 no usable pipe option and -12 a pipe that could not be opened. Tests
// that watch for a connection or time a second call run the wait or the probe on another thread,
// and must stop the host or write the flag file before they collect it.
std::vector<std::string> InitArgs(std::optional<std::string> appId) {
  if (!appId) return {"--mode", "init", "--null-app-id"};
  return {"--mode", "init", "--app-id", *appId};
}

struct AppIdCase {
  const char* what;
  std::optional<std::string> text;  // nullopt: a null pointer
  int result;
  const char* appId;  // nullptr: no context afterwards
};

// The number is clamped to the signed range and then taken as unsigned, so -99999999999999999999
// becomes -9223372036854775808, which reads as 9223372036854775808. A value of 0, whether written
// out or left by text without digits, is refused with -10 and no context is made.
TEST(InitializationTest, AppIdTextIsReadAsASigned64BitDecimal) {
  const AppIdCase cases[] = {
      {"empty text", std::string(""), -10, nullptr},
      {"no digits", std::string("abc"), -10, nullptr},
      {"zero", std::string("0"), -10, nullptr},
      {"zero after blanks", std::string("   0"), -10, nullptr},
      {"minus zero", std::string("-0"), -10, nullptr},
      {"null pointer", std::nullopt, -10, nullptr},
      {"digits then letters", std::string("123abc"), 0, "123"},
      {"blanks and a plus sign", std::string(" \t+42"), 0, "42"},
      {"minus one is the largest id", std::string("-1"), 0, "18446744073709551615"},
      {"beyond the signed range is clamped", std::string("99999999999999999999"), 0,
       "9223372036854775807"},
      {"below the signed range is clamped", std::string("-99999999999999999999"), 0,
       "9223372036854775808"},
  };
  for (const AppIdCase& c : cases) {
    // Host and probe are new for each case, because a context made by one case would otherwise
    // still be there for the next.
    Host::PlatformHost host;
    const ChildOutput out = RunProbeUnderHost(host, {InternalProbePath(), InitArgs(c.text)});
    // Stops the test here, since a probe that ended badly has no output worth comparing.
    ASSERT_EQ(out.exitCode, 0) << c.what << "\n" << out.text;
    EXPECT_EQ(out.Value("result"), std::to_string(c.result)) << c.what;
    EXPECT_EQ(out.Value("initialized"), c.appId ? "1" : "0") << c.what;
    if (c.appId) {
      EXPECT_EQ(out.Value("app_id"), c.appId) << c.what;
    }
  }
}

struct CommandLineCase {
  const char* what;
  // Arguments before the probe's own; "@pipe" stands for the served pipe's
  // name and "@missing" for a name that nothing serves.
  std::vector<std::string> arguments;
  int result;
  // True for -12 as well: a failed connection leaves the context in place, while -11 leaves none.
  bool initialized;
  bool connected;
};

// Replaces an argument only when it equals a placeholder as a whole; anything else, such as "a/b"
// or an empty text, passes unchanged.
std::string Substitute(const std::string& argument, const std::string& pipe,
                       const std::string& missing) {
  if (argument == "@pipe") return pipe;
  if (argument == "@missing") return missing;
  return argument;
}

// The option is matched in lower case, and the first one decides even if its pipe is missing and a
// later one is served. Names with a slash or backslash still count as a given option, so they end
// in -12 with a context and not in -11.
TEST(InitializationTest, PipeNameComesFromTheFirstPnOption) {
  const CommandLineCase cases[] = {
      {"no option", {}, -11, false, false},
      {"option is the last argument", {"/pn"}, -11, false, false},  // placed last below
      {"option in capital letters", {"/PN", "@pipe"}, -11, false, false},
      {"option followed by an empty argument", {"/pn", ""}, -11, false, false},
      {"served pipe", {"/pn", "@pipe"}, 0, true, true},
      {"missing pipe", {"/pn", "@missing"}, -12, true, false},
      {"first occurrence wins (served)", {"/pn", "@pipe", "/pn", "@missing"}, 0, true, true},
      {"first occurrence wins (missing)", {"/pn", "@missing", "/pn", "@pipe"}, -12, true, false},
      {"name with a backslash", {"/pn", "..\\evil"}, -12, true, false},
      {"name with a slash", {"/pn", "a/b"}, -12, true, false},
  };
  for (const CommandLineCase& c : cases) {
    Host::PlatformHost host(Host::UniquePipeName("init"));
    // A fresh unique name that no host is created for, so opening it has to fail.
    const std::string missing = Host::UniquePipeName("missing");
    std::vector<std::string> arguments;
    for (const auto& a : c.arguments) arguments.push_back(Substitute(a, host.pipeName(), missing));
    std::vector<std::string> probe = InitArgs(std::string("1234"));
    // A lone "/pn" has to move behind the probe's arguments. Left in front, it would be followed
    // by "--mode", which would then be read as the pipe name and give -12 in place of -11.
    if (arguments == std::vector<std::string>{"/pn"}) {
      probe.push_back("/pn");  // the option as the very last argument
      arguments.clear();
    }
    arguments.insert(arguments.end(), probe.begin(), probe.end());
    const ChildOutput out = RunProbe(arguments, InternalProbePath());
    ASSERT_EQ(out.exitCode, 0) << c.what << "\n" << out.text;
    EXPECT_EQ(out.Value("result"), std::to_string(c.result)) << c.what;
    EXPECT_EQ(out.Value("initialized"), c.initialized ? "1" : "0") << c.what;
    if (c.initialized) {
      // Read only when a context is expected, since the connection belongs to it.
      EXPECT_EQ(out.Value("connected"), c.connected ? "1" : "0") << c.what;
    }
  }
}

// The name has to be quoted on the command line to stay one argument. Result 0 shows that the
// library took it back without the quotes and without stopping at the first blank.
TEST(InitializationTest, QuotedPipeNameWithABlankComesBackWhole) {
  Host::PlatformHost host(Host::UniquePipeName("pipe with blanks"));
  const ChildOutput out =
      RunProbeUnderHost(host, {InternalProbePath(), InitArgs(std::string("7"))});
  EXPECT_EQ(out.Value("result"), "0") << out.text;
}

// Serves `name` and `decoy` (a name that a lossy reading of `name` would
// give) while the probe initialises with "/pn name"; true when the served
// pipe, and not the decoy, took the game's connection.
struct Reached {
  bool served = false;
  bool decoy = false;
  ChildOutput out;
  std::string errors;
};

// Both hosts wait on their own threads while the probe runs to its end on this one. Whichever pipe
// the probe opened makes its wait return true; the other wait is ended by Stop and returns false.
Reached InitialiseWithPipeName(const std::string& name, const std::string& decoy) {
  Host::PlatformHost served(name);
  std::unique_ptr<Host::PlatformHost> decoyHost;
  // Without a decoy name there is no second host, and the decoy's wait returns false at once.
  if (!decoy.empty()) decoyHost = std::make_unique<Host::PlatformHost>(decoy);
  auto servedWait = std::async(std::launch::async, [&] { return served.WaitForGame(-1); });
  auto decoyWait = std::async(std::launch::async,
                              [&] { return decoyHost != nullptr && decoyHost->WaitForGame(-1); });
  std::vector<std::string> arguments{"/pn", name};
  const auto probe = InitArgs(std::string("7"));
  arguments.insert(arguments.end(), probe.begin(), probe.end());
  Reached reached;
  reached.out = RunProbe(arguments, InternalProbePath(), &reached.errors);
  // The hosts stop only after the probe has ended, so that a connection can still be taken, and
  // before the futures are read, because a wait that saw no game would otherwise keep get() from
  // returning.
  served.Stop();
  if (decoyHost) decoyHost->Stop();
  reached.served = servedWait.get();
  reached.decoy = decoyWait.get();
  return reached;
}

TEST(InitializationTest, APipeNameInAnyScriptReachesItsOwnPipeOnEveryCodePage) {
  // Each name with the name that narrowing it to the low byte of each UTF-16
  // unit, or reading that through a code page, would give; the decoy serves
  // that name. (Run under Wine with LANG=ru_RU.UTF-8 and ja_JP.UTF-8 too.)
  struct Case {
    const char* what;
    // UTF-8 bytes, written as escapes so that the source file's encoding plays no part.
    std::string name;
    // Empty where no decoy is served.
    std::string decoy;
  };
  // Name and decoy share one suffix, so they differ just in the part under test and do not meet
  // pipes of other runs.
  const std::string suffix = Host::UniquePipeName("-");
  // In the first case U+00E9 narrows to the byte E9, which code page 1251 reads as U+0439, and
  // U+00FF narrows to FF, read as U+044F; the decoy is spelled with those two letters.
  const Case cases[] = {
      {"Latin-1, as code page 1251 would read its narrowing", "rtw-\xC3\xA9t\xC3\xA9\xC3\xBF",
       "rtw-\xD0\xB9t\xD0\xB9\xD1\x8F"},
      {"U+0141, whose low byte is 'A'", "zvk\xC5\x81", "zvkA"},
      {"Cyrillic", "\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0", ""},
      {"CJK", "\xE5\x90\x8D\xE5\x89\x8D", ""},
      {"Greek", "\xCF\x8C\xCE\xBD\xCE\xBF\xCE\xBC\xCE\xB1", ""},
      {"beyond the basic plane (a surrogate pair)", "\xF0\x9F\x8E\xAE", ""},
  };
  for (const Case& c : cases) {
    // The decoy stays empty when the case has none; adding the suffix to it would serve a pipe
    // that was not asked for.
    const Reached reached =
        InitialiseWithPipeName(c.name + suffix, c.decoy.empty() ? "" : c.decoy + suffix);
    EXPECT_EQ(reached.out.Value("result"), "0") << c.what << "\n" << reached.errors;
    EXPECT_EQ(reached.out.Value("connected"), "1") << c.what;
    EXPECT_TRUE(reached.served) << c.what;
    EXPECT_FALSE(reached.decoy) << c.what << ": the decoy took the connection";
  }
}

// Takes the limit from the system by measuring an empty name, so the test holds wherever the limit
// differs.
TEST(InitializationTest, APipeNameLongerThanTheSystemAcceptsIsRefusedNeverCutShort) {
  // The longest name connects; one unit more gives -12 and a line, and the
  // name cut to the longest, served as a decoy, hears nothing.
  const Os::PipeNameLength limit = Os::MeasurePipeName("");
  const std::string stem = Host::UniquePipeName("long") + "-";
  // Fills the name up to the limit with letters that count as one unit each: with a limit of 200
  // and a stem of 30, 170 are added. The subtraction needs a stem shorter than the limit.
  const std::string longest = stem + std::string(limit.longest - stem.size(), 'n');
  // Checks the arithmetic above first; if this name did not fit, the results below would prove
  // nothing.
  ASSERT_TRUE(Os::MeasurePipeName(longest).fits());
  {
    const Reached reached = InitialiseWithPipeName(longest, "");
    EXPECT_EQ(reached.out.Value("result"), "0") << reached.errors;
    EXPECT_TRUE(reached.served);
  }
  const std::string tooLong = longest + "n";
  // The host that served this name in the block above is gone by now, so the name can be served
  // again, this time as the decoy.
  Host::PlatformHost decoy(longest);
  auto decoyWait = std::async(std::launch::async, [&] { return decoy.WaitForGame(-1); });
  std::vector<std::string> arguments{"/pn", tooLong};
  const auto probe = InitArgs(std::string("7"));
  arguments.insert(arguments.end(), probe.begin(), probe.end());
  std::string errors;
  const ChildOutput out = RunProbe(arguments, InternalProbePath(), &errors);
  // The probe has ended, so a wait still open here means that nobody connected; Stop lets it
  // return false.
  decoy.Stop();
  EXPECT_FALSE(decoyWait.get()) << "the name was cut short";
  EXPECT_EQ(out.Value("result"), "-12") << out.text;
  EXPECT_EQ(out.Value("connected"), "0");
  // Only part of the output is searched for, with the length, unit and limit filled in from the
  // measurement: the name is one over, hence longest + 1.
  EXPECT_NE(errors.find("zvk_PlatformInitializeWindows: the pipe name on the command line is " +
                        std::to_string(limit.longest + 1) + " " + limit.unit +
                        " long, longer than the " + std::to_string(limit.longest) +
                        " that a pipe name may have on this system; result -12"),
            std::string::npos)
      << errors;
}

// Two files order the steps across the processes. The probe creates the first when its first call
// is done, and makes its second call once the test has created the other.
TEST(InitializationTest, SecondCallConnectsOnceThePipeExists) {
  const std::string name = Host::UniquePipeName("late");
  const std::string flag = TempPath("zvk-flag");
  const std::string firstDone = TempPath("zvk-first");
  std::vector<std::string> arguments{"/pn", name};
  const auto probe = InitArgs(std::string("55"));
  arguments.insert(arguments.end(), probe.begin(), probe.end());
  arguments.insert(arguments.end(), {"--first-done", firstDone, "--again-after", flag});
  auto run =
      std::async(std::launch::async, [&] { return RunProbe(arguments, InternalProbePath()); });
  // The pipe appears only after the first call has failed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls for the probe's file, but not without end: after 30 seconds the test goes on, releases
  // the probe and lets the comparison of results fail.
  while (!std::ifstream(firstDone).good() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Host::PlatformHost host(name);
  // Written after the host exists, since a probe released earlier could find no pipe a second
  // time.
  std::ofstream(flag) << "go";
  // Waits for the probe to end before the two files are removed, as it may still be looking for
  // them.
  const ChildOutput out = run.get();
  std::remove(flag.c_str());
  std::remove(firstDone.c_str());
  // Values holds one entry per call in order. The context exists after the failed call too, and
  // the second call connects it.
  EXPECT_EQ(out.Values("result"), (std::vector<std::string>{"-12", "0"})) << out.text;
  EXPECT_EQ(out.Values("initialized"), (std::vector<std::string>{"1", "1"}));
}

// The second call passes 999 and succeeds, yet the context goes on reporting 1234: a repeated
// initialisation reconnects but does not replace the id.
TEST(InitializationTest, SecondCallKeepsTheFirstAppId) {
  Host::PlatformHost host(Host::UniquePipeName("keep"));
  const std::string flag = TempPath("zvk-flag");
  auto launch = Host::GameLaunch{InternalProbePath(), InitArgs(std::string("1234"))};
  launch.arguments.insert(launch.arguments.end(), {"--again-after", flag, "--app-id2", "999"});
  // The task uses host and launch by reference. If the assertion below leaves the test early, the
  // future is destroyed first and waits for the task, so both are still alive while it runs.
  auto run = std::async(std::launch::async, [&] { return RunProbeUnderHost(host, launch); });
  // The first connection is dropped, so the single instance is free for the
  // second call's connect.
  ASSERT_TRUE(host.WaitForGame(10000));
  host.DisconnectGame();
  std::ofstream(flag) << "go";
  const ChildOutput out = run.get();
  std::remove(flag.c_str());
  EXPECT_EQ(out.Values("result"), (std::vector<std::string>{"0", "0"})) << out.text;
  EXPECT_EQ(out.Values("app_id"), (std::vector<std::string>{"1234", "1234"}));
}

// The probe reports the exception's text as a value, so the wording itself is checked here, not
// just that something was thrown.
TEST(InitializationTest, ContextGetRaisesBeforeInitialisation) {
  const ChildOutput out = RunProbe({"--mode", "get-before-init"}, InternalProbePath());
  EXPECT_EQ(out.Value("exception"), "Context::Get: Called before context was initialized");
}

// The probe compares the context across its threads itself and reports 1 if they agree.
TEST(InitializationTest, EveryThreadSeesTheOneContext) {
  Host::PlatformHost host;
  auto launch = Host::GameLaunch{InternalProbePath(), InitArgs(std::string("3"))};
  launch.arguments.push_back("--threads");
  const ChildOutput out = RunProbeUnderHost(host, launch);
  EXPECT_EQ(out.Value("same_context_on_threads"), "1") << out.text;
}

// The tests above run InternalProbePath; this one repeats the four results with ProbePath and
// compares just the result and whether the library counts as initialised.
TEST(InitializationTest, ShippedLibraryGivesTheSameResults) {
  {
    Host::PlatformHost host;
    const ChildOutput out = RunProbeUnderHost(host, {ProbePath(), InitArgs(std::string("1234"))});
    EXPECT_EQ(out.Value("result"), "0") << out.text;
    EXPECT_EQ(out.Value("initialized"), "1");
  }
  {
    Host::PlatformHost host;
    const ChildOutput out = RunProbeUnderHost(host, {ProbePath(), InitArgs(std::nullopt)});
    EXPECT_EQ(out.Value("result"), "-10") << out.text;
    EXPECT_EQ(out.Value("initialized"), "0");
  }
  // No "/pn" is passed, so the app id is accepted and the missing option gives -11.
  const ChildOutput noPipe = RunProbe(InitArgs(std::string("1")), ProbePath());
  EXPECT_EQ(noPipe.Value("result"), "-11") << noPipe.text;
  const ChildOutput missing = RunProbe(
      {"/pn", Host::UniquePipeName("gone"), "--mode", "init", "--app-id", "1"}, ProbePath());
  EXPECT_EQ(missing.Value("result"), "-12") << missing.text;
  EXPECT_EQ(missing.Value("initialized"), "1");
}

// Checks that a refused call leaves one line on standard error, beginning with the text given for
// it, and does so for both probes.
TEST(InitializationTest, EveryRefusalLogsWhyThroughTheDefaultSink) {
  const std::string missing = Host::UniquePipeName("nobody");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* result;
    // Compared as a beginning. The last case stops at the bracket after the error number, because
    // the words that follow come from the system and vary with its language.
    std::string line;  // the one line expected on standard error
  };
  const Case cases[] = {
      {"null app id", InitArgs(std::nullopt), "-10",
       "[initialization_exports] zvk_PlatformInitializeWindows: no app id was given (a null "
       "text); result -10"},
      {"app id without digits", InitArgs(std::string("abc")), "-10",
       "[initialization_exports] zvk_PlatformInitializeWindows: the app id \"abc\" does not "
       "read as a number other than 0; result -10"},
      {"no /pn option", InitArgs(std::string("7")), "-11",
       "[initialization_exports] zvk_PlatformInitializeWindows: the command line has no \"/pn\" "
       "option with the platform's pipe name; the game must be started by the platform host; "
       "result -11"},
      {"no pipe served",
       {"/pn", missing, "--mode", "init", "--app-id", "7"},
       "-12",
       "[initialization_exports] zvk_PlatformInitializeWindows: cannot open the pipe "
       "\"\\\\.\\pipe\\" +
           missing + "\": system error 2 ("},
  };
  for (const Case& c : cases) {
    for (const std::string& probe : {ProbePath(), InternalProbePath()}) {
      std::string errors;
      const ChildOutput out = RunProbe(c.arguments, probe, &errors);
      // Removes carriage returns, so that lines ending in CR LF compare like lines ending in LF
      // alone.
      for (size_t at; (at = errors.find('\r')) != std::string::npos;) errors.erase(at, 1);
      EXPECT_EQ(out.Value("result"), c.result) << c.what;
      // Exactly one line, which begins with the expected text (the system's
      // own words for the error code end the -12 line).
      EXPECT_EQ(errors.rfind(c.line, 0), 0u) << c.what << "\n" << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.what << "\n" << errors;
    }
  }
}

// The host's answer to a purchase: its product and RequestId echoed.
std::optional<std::string> PurchaseAnswer(const std::string& request) {
  // Returns what stands between the first opening and the first closing tag, or an empty text if
  // either is missing. The 2 stands for the angle brackets: in "<RequestId>r-1</RequestId>" the
  // text starts at 9 + 2 = 11 and, with the closing tag at 14, is 14 - 0 - 9 - 2 = 3 long.
  const auto text = [&](const std::string& name) {
    const size_t open = request.find("<" + name + ">");
    const size_t close = request.find("</" + name + ">");
    if (open == std::string::npos || close == std::string::npos) return std::string();
    return request.substr(open + name.size() + 2, close - open - name.size() - 2);
  };
  // Requests other than purchases get no answer text.
  if (Host::OuterElementName(request) != "PayRequest") return std::nullopt;
  return "<PayResponse><PaymentId>p</PaymentId><ProductId>" + text("ProductId") +
         "</ProductId><RequestId>" + text("RequestId") + "</RequestId></PayResponse>";
}

// A host of either kind, answering purchases, that the probe reaches by
// "/pn" and the pipe name.
class AnsweringHost {
 public:
  // Creates exactly one of the two hosts; the other pointer stays null, and the methods below
  // choose by testing many_.
  explicit AnsweringHost(bool manyInstances) {
    if (manyInstances) {
      many_ = std::make_unique<Host::ManyInstanceHost>(
          [](const std::string& request, std::size_t) { return PurchaseAnswer(request); });
    } else {
      one_ = std::make_unique<Host::PlatformHost>();
      one_->ServeInBackground(&PurchaseAnswer);
    }
  }

  // The connections the host accepted (a one-instance host: 0).
  std::size_t connections() const { return many_ ? many_->connections() : 0; }

  // Puts the pipe option before the probe's arguments, so it is the first "/pn" on the command
  // line and therefore the one that counts.
  ChildOutput Run(const std::vector<std::string>& probeArguments) {
    std::vector<std::string> arguments{"/pn", many_ ? many_->pipeName() : one_->pipeName()};
    arguments.insert(arguments.end(), probeArguments.begin(), probeArguments.end());
    return RunProbe(arguments, ProbePath(), nullptr, 120000);
  }

 private:
  std::unique_ptr<Host::ManyInstanceHost> many_;
  std::unique_ptr<Host::PlatformHost> one_;
};

// The storm and handle tests go through both kinds, since reconnecting meets a free instance on
// one host and has to wait for the single one on the other.
const struct HostKind {
  const char* what;
  bool manyInstances;
} kHostKinds[] = {{"a host that keeps a spare instance", true}, {"a one-instance host", false}};

// 16 threads with 40 requests each make 640, and "own" must reach that number while the connection
// is being replaced, so an answer may be neither lost nor given to the wrong request.
TEST(InitializationTest, ReinitialisingWhileRequestsAreInFlightLosesNoAnswer) {
  for (const HostKind& kind : kHostKinds) {
    AnsweringHost host(kind.manyInstances);
    const ChildOutput out = host.Run({"--mode", "storm", "--threads", "16", "--requests", "40"});
    ASSERT_EQ(out.exitCode, 0) << kind.what << "\n" << out.text;
    // Nothing below means much unless one purchase went through before the storm began.
    ASSERT_EQ(out.Value("warm_up"), "warm-up") << kind.what << "\n" << out.text;
    if (kind.manyInstances) {
      RecordProperty("many_instance_storm_connections", std::to_string(host.connections()));
    }
    // Recorded before the checks, so the test report shows the losses even when the checks fail.
    RecordProperty(
        std::string(kind.manyInstances ? "many" : "one") + "_instance_storm_lost",
        std::to_string(std::stoul(out.Value("failed")) + std::stoul(out.Value("missing"))));
    EXPECT_EQ(out.Value("own"), "640") << kind.what << "\n" << out.text;
    EXPECT_EQ(out.Value("failed"), "0") << kind.what;
    EXPECT_EQ(out.Value("missing"), "0") << kind.what;
    EXPECT_EQ(out.Value("shifted"), "0") << kind.what;
    EXPECT_EQ(out.Value("reinitialisations_not_0"), "0") << kind.what;
  }
}

// Compares the probe's handle count after 10 re-initialisations with the count after the last of
// 2000. The early count is taken after some rounds, so that handles opened once at the start do
// not look like growth.
TEST(InitializationTest, TwoThousandReinitialisationsLeaveNoHandleBehind) {
  for (const HostKind& kind : kHostKinds) {
    AnsweringHost host(kind.manyInstances);
    const ChildOutput out = host.Run({"--mode", "reinit", "--count", "2000"});
    ASSERT_EQ(out.exitCode, 0) << kind.what << "\n" << out.text;
    ASSERT_EQ(out.Value("warm_up"), "warm-up") << kind.what << "\n" << out.text;
    EXPECT_EQ(out.Value("reinitialisations_not_0"), "0") << kind.what;
    EXPECT_EQ(out.Value("after"), "after") << kind.what << ": the connection works afterwards";
    const std::string early = out.Value("handles_after_10");
    const std::string late = out.Value("handles_after_last");
    RecordProperty(std::string(kind.manyInstances ? "many" : "one") + "_instance_handles",
                   early + " -> " + late);
    if (kind.manyInstances) {
      RecordProperty("many_instance_connections", std::to_string(host.connections()));
    }
    // Must come before the conversion below, as std::stoul throws on a text without digits.
    ASSERT_NE(early, "unknown") << "the system cannot count handles";
    // One stream left open per re-initialisation would be thousands.
    EXPECT_LE(std::stoul(late), std::stoul(early) + 2) << kind.what;
  }
}

}  // namespace
}  // namespace ZVK::Testing
