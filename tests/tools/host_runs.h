// Running the development host (zvk_host) as people do, as a program of its
// own, with the games the tests start under it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_output.h"

namespace ZVK::Testing {

std::string HostPath();
std::string ScriptedGamePath();
std::string SampleGamePath();
// A file that the build copied beside the tests (docs, example scenarios).
std::string DataPath(const std::string& name);

// Writes `text` to a fresh temporary file and returns its path.
std::string WriteTempFile(const std::string& stem, const std::string& text);

struct HostRun {
  int exitCode = -1;   // -1 when it did not end in time
  std::string output;  // standard output: the host's lines and the game's
  std::string errors;  // standard error
};

// `text` with "\r\n" line ends as "\n" (Windows programs write "\r\n").
std::string UnixLineEnds(const std::string& text);

// Runs zvk_host with `arguments` and waits for it to end; both texts have
// Unix line ends.
HostRun RunHost(const std::vector<std::string>& arguments, int timeoutMs = 120000);

// The lines of `text`, without line ends (Windows programs write "\r\n").
std::vector<std::string> Lines(const std::string& text);

// The record lines ("zvk_...=", and "stray=") that the scripted game printed
// for its call numbered `index` (from 0), or {"answer=none"} when that call
// got no message.
std::vector<std::string> RecordLines(const ChildOutput& output, size_t index);

}  // namespace ZVK::Testing
