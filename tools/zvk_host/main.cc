// zvk_host: the development host. It stands in for the platform's launcher:
// serves the pipe, starts the game with "/pn NAME", answers every request
// (with built-in answers, or as a scenario file says), shows each request and
// answer as it happens, and exits with the game's exit status.
//
// Exit status: the game's; 0 after --wait or --check-scenario succeed; 2 for
// bad input (options, scenario, transcript, pipe name in use, a game that
// cannot be started), with nothing left running.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/named_pipe.h"
#include "os/system_error_codes.h"
#include "os/system_error_text.h"
#include "os/terminal.h"
#include "tools/common/tool_command_line.h"
#include "tools/platform_host/platform_host.h"
#include "tools/zvk_host/dev_host.h"
#include "tools/zvk_host/scenario.h"
#include "tools/zvk_host/session_report.h"

namespace {

using ZVK::Tools::kExitUsage;

struct Options {
  std::string pipe;
  std::optional<std::string> appRequestIds;
  bool wait = false;
  std::string scenario;
  std::string checkScenario;
  bool quiet = false;
  bool hostArgumentsFirst = false;
  std::string transcript;
  std::vector<std::string> game;  // the program, then its own arguments
};

const char kDescription[] =
    "The development host. Stands in for the platform's launcher so that a game can be\n"
    "run and tried without it: serves the pipe, starts GAME with \"/pn NAME\" after its\n"
    "arguments, answers each request and prints it as it happens; exits with GAME's exit\n"
    "status. GAME without a directory is looked for in PATH, as a shell does, so a game\n"
    "run by another program starts as \"zvk_host mono game.exe\".";

// CLI11's usage line knows nothing of GAME, which is not an option.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return "\nUsage: zvk_host [OPTIONS] GAME [GAME-ARGUMENTS...]\n"
           "       zvk_host [OPTIONS] --wait [GAME [GAME-ARGUMENTS...]]\n"
           "       zvk_host --check-scenario FILE\n";
  }
};

std::string Footer() {
  return ZVK::Host::ScenarioHelp() +
         "Requests: a document the host does not know is answered with an Error element.\n"
         "One longer than " +
         std::to_string(ZVK::Host::PlatformHost::kMaxRequestBytes) +
         " bytes (1 MiB) or nested more than " + std::to_string(ZVK::Host::kMaxRequestDepth) +
         " elements deep is refused:\n"
         "shown, counted and not answered; serving goes on. The game's bytes are shown\n"
         "with control bytes escaped (\\xHH). When standard output goes away (a pipe whose\n"
         "reader quit), the host stops printing and serves the game until it ends.\n"
         "Exit status: the game's; 2 for bad input (nothing is left running).\n";
}

// One argument as a person would type it back.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"'") == std::string::npos) return argument;
  return "\"" + argument + "\"";
}

std::string CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  std::string line = Quoted(program);
  for (const std::string& argument : arguments) line += " " + Quoted(argument);
  return line;
}

// The tool's messages: "zvk_host: ..." on standard error.
class Messages {
 public:
  explicit Messages(const ZVK::Tools::ToolCommandLine& commandLine) : commandLine_(commandLine) {}
  // Says `message` and returns the exit status for bad input.
  int Fail(const std::string& message) const {
    commandLine_.Error(message);
    return kExitUsage;
  }
  int Fail(const ZVK::Host::ScenarioError& error) const {
    std::fprintf(stderr, "%s: %s", commandLine_.tool().c_str(), error.display().c_str());
    return kExitUsage;
  }

 private:
  const ZVK::Tools::ToolCommandLine& commandLine_;
};

int CheckScenario(const std::string& path, const Messages& messages) {
  try {
    const ZVK::Host::Scenario scenario = ZVK::Host::Scenario::Load(path);
    std::printf("%s: a valid scenario%s%s\n", path.c_str(),
                scenario.description().empty() ? "" : ": ", scenario.description().c_str());
    return 0;
  } catch (const ZVK::Host::ScenarioError& e) {
    return messages.Fail(e);
  }
}

// What both modes share: the scenario, the pipe being served and the report.
struct Session {
  ZVK::Host::Scenario scenario;
  std::unique_ptr<ZVK::Host::PlatformHost> host;
  std::unique_ptr<ZVK::Host::SessionReport> report;
  std::vector<std::string> hostArguments;  // "/pn NAME" and "/app_request_ids IDS"

  // The game's command line after the program: its own arguments with the
  // host's before or after them.
  std::vector<std::string> GameArguments(const Options& options,
                                         const std::vector<std::string>& own) const {
    std::vector<std::string> all = own;
    all.insert(options.hostArgumentsFirst ? all.begin() : all.end(), hostArguments.begin(),
               hostArguments.end());
    return all;
  }
};

// Reads the scenario, serves the pipe and opens the transcript; the exit
// status when one of them fails.
std::optional<int> OpenSession(const Options& options, const Messages& messages, Session* session) {
  if (!options.scenario.empty()) {
    try {
      session->scenario = ZVK::Host::Scenario::Load(options.scenario);
    } catch (const ZVK::Host::ScenarioError& e) {
      return messages.Fail(e);
    }
  }
  if (!options.pipe.empty() && !ZVK::Os::IsAcceptablePipeName(options.pipe)) {
    return messages.Fail("--pipe '" + options.pipe +
                         "': a pipe name must not be empty or hold '\\' or '/'");
  }
  try {
    session->host = std::make_unique<ZVK::Host::PlatformHost>(options.pipe);
  } catch (const ZVK::Host::HostError& e) {
    const std::uint32_t code = e.systemError();
    // Linux reports a name in use as "already exists"; Windows as "access
    // denied" or, for a single-instance pipe, "busy".
    const bool inUse = code == ZVK::Os::kErrorAlreadyExists ||
                       code == ZVK::Os::kErrorAccessDenied || code == ZVK::Os::kErrorPipeBusy;
    return messages.Fail("cannot serve the pipe '" + options.pipe + "'" +
                         (inUse ? ": the name is already in use" : "") + " (" +
                         ZVK::Os::DescribeSystemError(code) + ")");
  }
  session->report = std::make_unique<ZVK::Host::SessionReport>(stdout, options.quiet);
  if (!options.transcript.empty()) {
    std::string reason;
    if (!session->report->OpenTranscript(options.transcript, &reason)) {
      return messages.Fail("cannot write the transcript '" + options.transcript + "': " + reason);
    }
  }
  if (!session->scenario.description().empty()) {
    session->report->Note("scenario: " + session->scenario.description());
  }
  session->hostArguments = {"/pn", session->host->pipeName()};
  if (options.appRequestIds) {
    session->hostArguments.push_back("/app_request_ids");
    session->hostArguments.push_back(*options.appRequestIds);
  }
  return std::nullopt;
}

// --wait: serves a game that a person starts, until it closes the pipe.
int RunWaiting(const Options& options, Session& session) {
  ZVK::Host::SessionReport& report = *session.report;
  std::string program = "GAME";
  std::vector<std::string> own;
  if (!options.game.empty()) {
    program = options.game.front();
    own.assign(options.game.begin() + 1, options.game.end());
  }
  const std::vector<std::string> arguments = session.GameArguments(options, own);
  report.Always("serving pipe '" + session.host->pipeName() + "'");
  report.Always("start the game with: " + CommandLine(program, arguments));
  report.Always("waiting for the game; the host ends when the game closes the pipe");
  ZVK::Host::DevHost devHost(*session.host, session.scenario, report);
  devHost.Start();
  devHost.WaitUntilGameLeaves();
  devHost.Stop();
  report.Summary(std::nullopt);
  return 0;
}

// Starts the game, serves it until it ends, and returns its exit status.
int RunGame(const Options& options, Session& session, const Messages& messages) {
  ZVK::Host::SessionReport& report = *session.report;
  ZVK::Host::GameLaunch launch;
  launch.program = options.game.front();
  launch.arguments.assign(options.game.begin() + 1, options.game.end());
  launch.appRequestIds = options.appRequestIds;
  launch.hostArguments = options.hostArgumentsFirst ? ZVK::Host::GameLaunch::HostArguments::kFirst
                                                    : ZVK::Host::GameLaunch::HostArguments::kLast;
  const std::vector<std::string> shown = session.GameArguments(options, launch.arguments);
  std::unique_ptr<ZVK::Os::ChildProcess> game;
  try {
    game = session.host->StartGame(launch);
  } catch (const ZVK::Host::HostError& e) {
    report.DiscardTranscript();
    return messages.Fail("cannot start the game '" + launch.program + "' (" +
                         ZVK::Os::DescribeSystemError(e.systemError()) + ")");
  }
  report.Note("serving pipe '" + session.host->pipeName() + "'");
  report.Note("started " + CommandLine(launch.program, shown));
  ZVK::Host::DevHost devHost(*session.host, session.scenario, report);
  devHost.Start();
  int status = 0;
  game->Wait(-1, &status);
  devHost.Stop();
  report.Summary(status);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Output piped into a program that quits must not end the host and leave
  // the game without one: the report stops printing and serving goes on.
  ZVK::Os::KeepRunningWhenOutputCloses();
  Options options;
  ZVK::Tools::ToolCommandLine commandLine("zvk_host", kDescription);
  const Messages messages(commandLine);
  CLI::App& app = commandLine.app();
  app.footer(Footer());
  auto formatter = std::make_shared<HelpFormatter>();
  formatter->column_width(26);
  app.formatter(formatter);
  // Everything from GAME on belongs to the game, options included.
  app.prefix_command();
  app.add_option("--pipe", options.pipe,
                 "Serve the pipe NAME instead of a fresh name\n(it must not be in use)")
      ->type_name("NAME");
  app.add_option("--app-request-ids", options.appRequestIds,
                 "Start the game with \"/app_request_ids IDS\"\n(ids separated by commas)")
      ->type_name("IDS");
  app.add_flag("--wait", options.wait,
               "Do not start a game: print the pipe name and the\ncommand line to start it "
               "by hand (from a debugger);\nserve it until it closes the pipe, then exit 0");
  app.add_option("--scenario", options.scenario,
                 "Answer as the scenario FILE says (format below)\ninstead of the built-in "
                 "answers alone")
      ->type_name("FILE");
  auto* check = app.add_option("--check-scenario", options.checkScenario,
                               "Only check the scenario FILE: print its first\nfault as "
                               "FILE:LINE:COLUMN: what; exit 0 or 2")
                    ->type_name("FILE");
  app.add_flag("--host-args-first", options.hostArgumentsFirst,
               "Put \"/pn NAME\" (and \"/app_request_ids IDS\")\nbefore GAME-ARGUMENTS, not "
               "after them");
  app.add_flag("--quiet", options.quiet, "Print only the summary (and errors)");
  app.add_option("--transcript", options.transcript,
                 "Also write every request and answer to FILE,\none JSON object a line")
      ->type_name("FILE");
  if (const auto status = commandLine.Parse(argc, argv)) return *status;

  options.game = app.remaining();
  // "--" may end the host's options; what follows is the game's.
  if (!options.game.empty() && options.game.front() == "--")
    options.game.erase(options.game.begin());
  if (!options.game.empty() && options.game.front().size() > 1 && options.game.front()[0] == '-') {
    return commandLine.UsageError("unknown option '" + options.game.front() + "'");
  }
  if (*check) {
    if (!options.game.empty() || options.wait || !options.scenario.empty()) {
      return messages.Fail(
          "--check-scenario only checks a file; it takes no game and no other options");
    }
    return CheckScenario(options.checkScenario, messages);
  }
  if (options.game.empty() && !options.wait) {
    return commandLine.UsageError(
        "no game to start: give GAME (and its arguments), or --wait to start it yourself");
  }
  try {
    Session session;
    if (const auto status = OpenSession(options, messages, &session)) return *status;
    return options.wait ? RunWaiting(options, session) : RunGame(options, session, messages);
  } catch (const std::exception& e) {
    return messages.Fail(e.what());
  }
}
