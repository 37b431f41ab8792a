// The load game: what a game process of the load does with its command
// line. It initialises the shipped library from the "/pn" that its host gave
// it, runs one load and prints the outcome as "key=value" lines (after
// "result=", the initialisation's result):
//   (default)   the mixed load of request_load.h;
//   --burst N   a burst of N logins per thread (login_burst.h), one thread
//               unless --threads says otherwise;
//   --pairs N   N pairs of logins back to back (login_burst.h).
// Options: --threads N, --requests N (the mixed load's per thread),
// --message-timeout MS. Other arguments are ignored.
//
// Exit status 0 when the library initialised, 1 otherwise, 2 for bad
// arguments.
#pragma once

#include <string>
#include <vector>

namespace ZVK::Load {

// `args`: the program's arguments, without the program's name.
int RunLoadGame(const std::vector<std::string>& args);

}  // namespace ZVK::Load
