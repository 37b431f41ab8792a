// The process's standard streams: whether standard error is an interactive
// terminal, for programs that draw progress only where a person watches, and
// what a write to a standard stream whose reader has gone does.
//
// Thread rule: may be called from any thread.
#pragma once

namespace ZVK::Os {

bool StandardErrorIsTerminal();

// From now on a write to a pipe whose reader has gone (standard output piped
// into a program that quit) fails with an error that the writer sees,
// instead of ending the process (SIGPIPE on Linux; Windows never ends a
// process for it). Call it once, early, before threads start.
void KeepRunningWhenOutputCloses();

}  // namespace ZVK::Os
