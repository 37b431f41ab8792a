// The process's own command line, as Windows gives it, on every platform.
//
// On Windows these are GetCommandLineW and CommandLineToArgvW (with
// LocalFree). On Linux the process's arguments are joined into a Windows
// command line (JoinWindowsCommandLine) and split again by our own splitter,
// which follows CommandLineToArgvW's rules, so options read the same way on
// both platforms.
//
// Thread rule: every function may be called from any thread at any time; none
// keeps state.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ZVK::Os {

// The command line of the calling process as UTF-16 text.
std::u16string GetProcessCommandLine();

// Splits `commandLine` into arguments with the platform's splitter
// (CommandLineToArgvW on Windows, SplitWindowsCommandLine elsewhere).
// Empty when the split fails.
std::optional<std::vector<std::u16string>> SplitProcessCommandLine(
    const std::u16string& commandLine);

// Our splitter, written to CommandLineToArgvW's rules:
// - the first argument, the program name, ends at the next blank or tab, or,
//   when it starts with '"', at the next '"' (no escapes in it);
// - other arguments are separated by blanks and tabs outside quotes;
// - 2n backslashes before '"' give n backslashes and the quote opens or closes
//   a quoted part; 2n+1 backslashes before '"' give n backslashes and a
//   literal '"'; backslashes not before a quote are literal;
// - inside a quoted part, "" gives one literal '"' and closes the part (runs
//   of quotes count in threes: see the implementation).
// An empty command line gives one empty argument (Windows gives the path of
// the executable instead).
std::vector<std::u16string> SplitWindowsCommandLine(const std::u16string& commandLine);

// Quotes one argument so that SplitWindowsCommandLine gives it back unchanged
// (the program name, argument 0, cannot hold a '"': its quotes are dropped).
std::u16string QuoteWindowsArgument(const std::u16string& argument, bool isProgramName);

// Joins arguments into a command line; the inverse of the splitter.
std::u16string JoinWindowsCommandLine(const std::vector<std::u16string>& arguments);

}  // namespace ZVK::Os
