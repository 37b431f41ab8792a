// The one way an export runs library code: nothing thrown inside may cross
// into the game.
#pragma once

#include <utility>

namespace ZVK::Platform {

// Runs `body` and returns its result; returns `failure` when `body` throws,
// whatever it throws (library exceptions, standard exceptions, the plain text
// values of the pipe layer).
template <typename Result, typename Body>
Result CallNoThrow(Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return failure;
  }
}

// The same for exports without a result.
template <typename Body>
void CallNoThrow(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace ZVK::Platform
