// The guard of every export: no exception crosses the library's boundary.
#pragma once

#include <utility>

namespace ZVK::Platform {

// Runs `body` and returns its result, or `failure` when it throws.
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

}  // namespace ZVK::Platform
