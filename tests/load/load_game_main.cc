// The load game (load_game.h) as a program of its own.
//
//   zvk_load_game /pn <pipe> [--burst N | --pairs N] [--threads N] [--requests N]
//                 [--message-timeout MS]
#include <string>
#include <vector>

#include "tests/load/load_game.h"

int main(int argc, char** argv) {
  return ZVK::Load::RunLoadGame(std::vector<std::string>(argv + 1, argv + argc));
}
