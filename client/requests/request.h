// The base of all work that runs on a worker thread.
#pragma once

#include "client/base/request_id.h"

namespace ZVK::Platform {

// A request is owned by exactly one single-owner pointer from its creation
// until a worker destroys it after Execute, or the processor discards it at
// shutdown. Not thread-safe: one worker runs it once. A request carries the
// objects it works with from its construction.
class Request {
 public:
  virtual ~Request() = default;

  // Performs the request on a worker thread; `requestId` is the identifier
  // under which it was submitted. May throw anything: the worker drops it.
  virtual void Execute(zvkRequestId requestId) = 0;

  // True for requests that can only run one at a time (pipe exchanges: the
  // pipe has no framing). The processor runs them one after another, in
  // their order, and while one runs its workers take the other requests
  // queued behind them instead of waiting.
  virtual bool RunsOneAtATime() const { return false; }
};

}  // namespace ZVK::Platform
