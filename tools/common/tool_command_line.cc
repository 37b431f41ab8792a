/*
 * Gives a CLI11 parser fixed flags and turns the exceptions it throws into exit statuses. The
 * messages for a command line that cannot be used pass through UsageError to Error, which puts the
 * tool's name in front.
 */
#include "tools/common/tool_command_line.h"

#include <cstdio>

#include "version/zvk_platform_version.h"

namespace ZVK::Tools {

std::string VersionLine(const std::string& tool) {
  return tool + " " + ZVK_PLATFORM_VERSION_STRING;
}

ToolCommandLine::ToolCommandLine(std::string tool, const std::string& description)
    : tool_(std::move(tool)), app_(description, tool_) {
  app_.set_version_flag("--version", VersionLine(tool_), "Print the kit's version and exit");
  app_.set_help_flag("-h,--help", "Print this help and exit");
  // Paths such as /home/x are arguments, never options, on Windows too.
  app_.allow_windows_style_options(false);
}

std::optional<int> ToolCommandLine::Parse(int argc, char** argv) {
  // CLI11 derives its help and version exceptions from ParseError, so their handlers must come
  // first; otherwise --help would end as a usage error with status 2.
  try {
    app_.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app_.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    return 0;
  } catch (const CLI::ParseError& error) {
    return UsageError(error.what());
  }
  return std::nullopt;
}

int ToolCommandLine::UsageError(const std::string& what) const {
  Error(what + " (see --help)");
  return kExitUsage;
}

void ToolCommandLine::Error(const std::string& message) const {
  std::fprintf(stderr, "%s: %s\n", tool_.c_str(), message.c_str());
}

}  // namespace ZVK::Tools
