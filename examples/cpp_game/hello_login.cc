/*
 * Logs one user in and prints the outcome, polling about every 16 ms until the login's answer has
 * arrived.
 */
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "zvk/platform.hpp"

int main() {
  zvk::Platform platform;  // also turns on answers for failed exchanges
  const zvk::InitializeResult started = platform.Initialize("1234");
  if (started != zvk::InitializeResult::Success) {
    // The temporary string gives %s a terminated text and lives until printf returns.
    std::printf("not started: %s\n", std::string(zvk::Describe(started)).c_str());
    return 1;
  }
  bool answered = false;
  // The callable captures answered by reference, so main must stay in the loop below until it has
  // run.
  platform.Login({zvk::LoginScope::PublicProfile}, [&](const zvk::LoginResult& login) {
    if (login.failed()) {
      std::printf("login failed: %s\n", login.errorMessage.c_str());
    } else if (login.cancelled) {
      std::printf("login cancelled\n");
    } else {
      std::printf("hello, user %llu\n", static_cast<unsigned long long>(login.userId));
    }
    answered = true;
  });
  while (!answered) {         // the game's frame loop
    platform.RunCallbacks();  // the callable runs here, on this thread
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  return 0;
}
