// The one command line of the kit's tools (zvk_host, chunk-scan,
// zvk_capture_probe_check): a CLI11 parser with the same conventions in each.
//
//   --help          the usage, the options and the tool's footer on standard
//                   output; exit status 0
//   --version       "TOOL 1.0.0" (the kit's version) on standard output;
//                   exit status 0
//   a parse error   "TOOL: what (see --help)" on standard error; exit status 2
//
// Every other message of a tool is one line "TOOL: message" on standard
// error (Error).
//
// Thread rule: one thread (the program's main thread) uses an object.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace ZVK::Tools {

// The exit status of every tool for a command line it cannot use.
inline constexpr int kExitUsage = 2;

// "TOOL 1.0.0": what --version prints.
std::string VersionLine(const std::string& tool);

class ToolCommandLine {
 public:
  // `tool` is the program's name as people type it ("chunk-scan");
  // `description` opens --help.
  ToolCommandLine(std::string tool, const std::string& description);
  ToolCommandLine(const ToolCommandLine&) = delete;
  ToolCommandLine& operator=(const ToolCommandLine&) = delete;

  // The parser, for the tool's own options, footer and formatter.
  CLI::App& app() { return app_; }
  const std::string& tool() const { return tool_; }

  // Parses the program's arguments. nullopt: they are good, go on.
  // Otherwise the exit status to return at once: 0 after --help or
  // --version (printed here), kExitUsage after a parse error (said here).
  std::optional<int> Parse(int argc, char** argv);

  // "TOOL: what (see --help)" on standard error; returns kExitUsage.
  int UsageError(const std::string& what) const;
  // "TOOL: message" on standard error.
  void Error(const std::string& message) const;

 private:
  std::string tool_;
  CLI::App app_;
};

}  // namespace ZVK::Tools
