// The outcome of one pipe exchange and the two callables of the delivery
// chain from a finished exchange to the message queue.
#pragma once

#include <functional>
#include <memory>
#include <string>

struct zvkMessage;

namespace ZVK::Platform {

// Moved, never copied. A finished exchange sets `value`; a failed one
// leaves it null and sets `failure` to the failure's text.
template <typename T>
struct Result {
  std::unique_ptr<T> value;
  std::string failure;
};

// Takes ownership of one message (possibly none) and delivers it.
using MessageCallback = std::function<void(std::unique_ptr<zvkMessage>)>;

// Receives the outcome of one exchange.
using ResultCallback = std::function<void(Result<std::string>)>;

}  // namespace ZVK::Platform
