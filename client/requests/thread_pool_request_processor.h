// The request processor of the context: one FIFO queue served by eight
// worker threads.
//
// Thread rule: Submit may be called from any thread. A submission from one
// of the workers wakes nobody: that worker takes the next request as soon as
// its own Execute returns, so a request that submits work must do so as its
// last step. Shutdown and the destructor must not be called from a worker.
// Locking: the queue mutex is held only to add or remove one entry, never
// while a request executes, and no other lock of the library is taken while
// it is held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "client/requests/request_processor.h"

namespace ZVK::Platform {

class ThreadPoolRequestProcessor : public RequestProcessor {
 public:
  // Always eight, whatever the number of processors.
  static constexpr int kWorkerCount = 8;

  // Starts the workers. Throws std::system_error when a thread cannot be
  // started (the ones already started are stopped first).
  ThreadPoolRequestProcessor();
  ~ThreadPoolRequestProcessor() override;
  ThreadPoolRequestProcessor(const ThreadPoolRequestProcessor&) = delete;
  ThreadPoolRequestProcessor& operator=(const ThreadPoolRequestProcessor&) = delete;

  void Shutdown() override;

  // True once Shutdown has begun.
  bool stopping() const { return stoppingSeen_.load(); }
  zvkRequestId Submit(Context* context, std::unique_ptr<Request> request) override;

 private:
  struct QueuedRequest {
    std::unique_ptr<Request> request;
    zvkRequestId requestId = 0;
    Context* context = nullptr;
  };

  // Fills `next` with the oldest queued request; false when the worker must end.
  bool TakeNext(QueuedRequest& next);
  void WorkerLoop();
  // Before a worker sleeps, one of them watches the queue for a short while:
  // a request that a game sends right after the last answer then starts
  // without a thread wake-up.
  void SpinBriefly();

  std::deque<QueuedRequest> readyQueue_;  // guarded by mutex_
  std::mutex mutex_;
  std::condition_variable wakeUp_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;          // guarded by mutex_
  std::atomic<size_t> queued_{0};  // readyQueue_.size(), written under mutex_
  std::atomic<bool> stoppingSeen_{false};
  // True while one idle worker watches the queue and nobody has handed it a
  // request yet. A submitter that clears it owns the watcher's attention and
  // wakes nobody; the watcher that clears it itself (time out) goes to sleep
  // through the ordinary wait.
  std::atomic<bool> watching_{false};
};

}  // namespace ZVK::Platform
