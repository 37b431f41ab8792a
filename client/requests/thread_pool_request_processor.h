// The request processor of the context: requests served by eight worker
// threads, oldest first.
//
// Requests run in the order they were submitted, except that requests that
// run one at a time (RunsOneAtATime) wait while one of them runs, and the
// others behind them go ahead. The two kinds wait in two FIFO queues, so a
// worker finds the next request by comparing the two fronts: Submit and the
// take cost the same however many pipe exchanges wait.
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
#include <cstdint>
#include <deque>
#include <thread>
#include <vector>

#include "client/requests/request_processor.h"
#include "common/thread_annotations.h"

namespace ZVK::Platform {

class ThreadPoolRequestProcessor : public RequestProcessor {
 public:
  // Always eight, whatever the number of processors.
  static constexpr int kWorkerCount = 8;

  // Starts the workers; identifiers are taken from `nextRequestId`, which
  // must outlive the processor (the context owns it). Throws
  // std::system_error when a thread cannot be started (the ones already
  // started are stopped first).
  explicit ThreadPoolRequestProcessor(std::atomic<std::uint64_t>& nextRequestId);
  ~ThreadPoolRequestProcessor() override;
  ThreadPoolRequestProcessor(const ThreadPoolRequestProcessor&) = delete;
  ThreadPoolRequestProcessor& operator=(const ThreadPoolRequestProcessor&) = delete;

  void Shutdown() override;
  zvkRequestId Submit(std::unique_ptr<Request> request) override;

 private:
  // Reads whether Shutdown has begun, so that the shutdown test can wait for
  // it (tests/client/requests/thread_pool_request_processor_test.cc).
  friend class ThreadPoolRequestProcessorPeer;

  struct QueuedRequest {
    std::unique_ptr<Request> request;
    zvkRequestId requestId = 0;
    bool oneAtATime = false;
    std::uint64_t order = 0;  // place in the order of submission
  };

  // Fills `next` with the oldest queued request that may run now; false
  // when the worker must end. `finishedOneAtATime` says that the worker's
  // last request was one that runs one at a time.
  bool TakeNext(QueuedRequest& next, bool finishedOneAtATime);
  // The queue whose front is the oldest request that may run now; null when
  // none may.
  std::deque<QueuedRequest>* NextRunnable() ZVK_REQUIRES(mutex_);
  void PublishRunnable() ZVK_REQUIRES(mutex_);
  void WorkerLoop(int index);
  // Before a worker sleeps, one of them watches the queue for a short while:
  // a request that a game sends right after the last answer then starts
  // without a thread wake-up.
  void SpinBriefly();

  std::atomic<std::uint64_t>& nextRequestId_;
  Mutex mutex_;
  CondVar wakeUp_;
  std::deque<QueuedRequest> readyQueue_ ZVK_GUARDED_BY(mutex_);       // the others
  std::deque<QueuedRequest> oneAtATimeQueue_ ZVK_GUARDED_BY(mutex_);  // RunsOneAtATime
  std::uint64_t submitted_ ZVK_GUARDED_BY(mutex_) = 0;                // the next order
  bool stopping_ ZVK_GUARDED_BY(mutex_) = false;
  bool oneAtATimeRunning_ ZVK_GUARDED_BY(mutex_) = false;
  std::vector<std::thread> workers_;  // touched only by the constructor and Shutdown
  // How many requests may run now (the watcher's cue), written under mutex_:
  // pipe exchanges waiting behind a running one do not count, so a worker
  // watches for the delivery that the running one is about to hand over.
  std::atomic<size_t> runnable_{0};
  std::atomic<bool> stoppingSeen_{false};  // stopping_, for the watcher without the lock
  // True while one idle worker watches the queue and nobody has handed it a
  // request yet. A submitter, or a worker that leaves a runnable request
  // behind the one it took, that clears it owns the watcher's attention and
  // wakes nobody; the watcher that clears it itself (time out) goes to sleep
  // through the ordinary wait.
  std::atomic<bool> watching_{false};
};

}  // namespace ZVK::Platform
