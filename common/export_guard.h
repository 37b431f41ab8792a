// The guard of every exported function of the three libraries: nothing
// thrown inside may cross into the caller.
#pragma once

#include <utility>

namespace ZVK {

// Runs `body` and returns its result; returns `failure` when `body` throws,
// whatever it throws (standard exceptions, the library's own, plain values).
template <typename Result, typename Body>
Result CallNoThrow(Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return failure;
  }
}

// The same for a body without a result.
template <typename Body>
void CallNoThrow(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace ZVK
