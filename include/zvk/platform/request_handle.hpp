// The typed handle of one request call, and the callable type that receives
// its answer.
//
// Part of zvk/platform.hpp (include that).
#ifndef ZVK_PLATFORM_REQUEST_HANDLE_HPP
#define ZVK_PLATFORM_REQUEST_HANDLE_HPP

#include <functional>

#include "zvk/platform/names.hpp"

namespace zvk {

// What receives a request's answer, on the thread that calls
// Platform::RunCallbacks. The result is valid during the call only; copy it
// to keep it.
template <typename Result>
using Callback = std::function<void(const Result& result)>;

// The handle of one request call: its request id, typed by the result its
// answer becomes (void for analytics events, which have no answer). A plain
// value: copy it freely; it owns nothing and does not keep the request
// alive. Pass it to Platform::Cancel to drop the request's callable.
template <typename Result>
class RequestHandle {
 public:
  RequestHandle() noexcept = default;
  explicit RequestHandle(RequestId id) noexcept : id_(id) {}

  // The id that the library's request call returned; 0 when nothing was
  // sent (the library is not initialised).
  RequestId id() const noexcept { return id_; }

  // True when the request was sent.
  explicit operator bool() const noexcept { return id_ != 0; }

  friend bool operator==(const RequestHandle& a, const RequestHandle& b) noexcept {
    return a.id_ == b.id_;
  }
  friend bool operator!=(const RequestHandle& a, const RequestHandle& b) noexcept {
    return a.id_ != b.id_;
  }

 private:
  RequestId id_ = 0;
};

}  // namespace zvk

#endif  // ZVK_PLATFORM_REQUEST_HANDLE_HPP
