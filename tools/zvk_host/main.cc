// zvk_host: a platform host for people. It serves a pipe, starts a game with
// "/pn <pipe>" on its command line, shows every request the game writes and
// answers it, and exits with the game's exit status.
//
//   zvk_host [--pipe NAME] [--app-request-ids IDS] GAME [GAME-ARGUMENTS...]
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tools/platform_host/platform_host.h"

namespace {

void Usage() {
  std::fprintf(
      stderr,
      "usage: zvk_host [--pipe NAME] [--app-request-ids IDS] GAME [GAME-ARGUMENTS...]\n"
      "Serves the platform pipe, starts GAME with \"/pn NAME\" and answers its requests.\n");
}

// What the host answers: a sample user's token for a login, and for any
// other request an empty element of the request's own kind, which tells the
// game that the request was handled.
std::string AnswerFor(const std::string& request) {
  const std::string name = ZVK::Host::OuterElementName(request);
  if (name == "LoginRequest") {
    return "<LoginResponse><UserId>1001</UserId><AccessToken>sample-access-token</AccessToken>"
           "<ExpirationTimestamp>4102444800</ExpirationTimestamp>"
           "<Permissions>public_profile</Permissions></LoginResponse>";
  }
  const std::string kind = name.empty() ? "Answer" : name.substr(0, name.rfind("Request"));
  return "<" + kind + "Response></" + kind + "Response>";
}

}  // namespace

int main(int argc, char** argv) {
  std::string pipe;
  ZVK::Host::GameLaunch launch;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pipe" && i + 1 < argc) {
      pipe = argv[++i];
    } else if (arg == "--app-request-ids" && i + 1 < argc) {
      launch.appRequestIds = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "zvk_host: unknown option '%s'\n", arg.c_str());
      Usage();
      return 2;
    } else {
      break;
    }
  }
  if (i >= argc) {
    Usage();
    return 2;
  }
  launch.program = argv[i++];
  for (; i < argc; ++i) launch.arguments.push_back(argv[i]);

  try {
    ZVK::Host::PlatformHost host(pipe);
    std::printf("zvk_host: serving pipe '%s'\n", host.pipeName().c_str());
    std::fflush(stdout);
    host.ServeInBackground([](const std::string& request) -> std::optional<std::string> {
      const std::string answer = AnswerFor(request);
      std::printf("zvk_host: request %s\nzvk_host: answer  %s\n", request.c_str(), answer.c_str());
      std::fflush(stdout);
      return answer;
    });
    auto game = host.StartGame(launch);
    int status = 0;
    game->Wait(-1, &status);
    host.Stop();
    std::printf("zvk_host: game exited with status %d\n", status);
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zvk_host: %s\n", e.what());
    return 2;
  }
}
