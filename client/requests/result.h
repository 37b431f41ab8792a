// The outcome of one pipe exchange and the callable that receives it on the
// way from a finished exchange to the message queue.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ZVK::Platform {

// Moved, never copied. A finished exchange sets `value`; a failed one
// leaves it null and sets `failure` to the failure's text.
template <typename T>
struct Result {
  std::unique_ptr<T> value;
  std::string failure;
};

// Receives the outcome of one exchange.
using ResultCallback = std::function<void(Result<std::string>)>;

}  // namespace ZVK::Platform
