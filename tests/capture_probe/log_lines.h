// Reading the probe log's lines: splitting a file's text and taking a line
// apart into its time stamp and the rest.
#pragma once

#include <string>
#include <vector>

namespace ZVK::Testing {

// The lines of a log file without their line breaks (LF or CR LF).
std::vector<std::string> SplitLogLines(const std::string& text);

// True when `line` starts with a time stamp "[ YYYY-MM-DD HH:MM:SS ]".
bool StartsWithTimeStamp(const std::string& line);

// What follows the time stamp of a probe line: "[ERROR]: " message ": " detail.
std::string AfterTimeStamp(const std::string& line);

}  // namespace ZVK::Testing
