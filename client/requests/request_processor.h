// The interface through which requests are run off the game's threads.
#pragma once

#include <memory>

#include "client/requests/request.h"

namespace ZVK::Platform {

class RequestProcessor {
 public:
  virtual ~RequestProcessor() = default;

  // Stops the workers and discards every queued request without running it.
  virtual void Shutdown() = 0;

  // Numbers `request` from the counter the processor was given, queues it to
  // run as soon as a worker is free, and returns its identifier. Ownership
  // passes to the processor. Thread-safe.
  virtual zvkRequestId Submit(std::unique_ptr<Request> request) = 0;
};

}  // namespace ZVK::Platform
