#include "client/requests/thread_pool_request_processor.h"

#include "client/context/context.h"

namespace ZVK::Platform {
namespace {

// The processor whose worker runs on this thread, if any.
thread_local const ThreadPoolRequestProcessor* t_workerOf = nullptr;

}  // namespace

ThreadPoolRequestProcessor::ThreadPoolRequestProcessor() {
  try {
    workers_.reserve(kWorkerCount);
    for (int i = 0; i < kWorkerCount; ++i) workers_.emplace_back([this] { WorkerLoop(); });
  } catch (...) {
    Shutdown();
    throw;
  }
}

ThreadPoolRequestProcessor::~ThreadPoolRequestProcessor() { Shutdown(); }

zvkRequestId ThreadPoolRequestProcessor::Submit(Context* context, std::unique_ptr<Request> request) {
  const zvkRequestId id = context->nextRequestId().fetch_add(1);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    readyQueue_.push_back(QueuedRequest{std::move(request), id, context});
  }
  // A worker that submits (the hand-over at the end of a pipe exchange) is
  // about to take the next request itself, so nobody needs waking: that
  // saves one thread wake-up per answer.
  if (t_workerOf != this) wakeUp_.notify_one();
  return id;
}

bool ThreadPoolRequestProcessor::TakeNext(QueuedRequest& next) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopping_) return false;
  while (readyQueue_.empty()) {
    wakeUp_.wait(lock);
    if (stopping_) return false;
  }
  next = std::move(readyQueue_.front());
  readyQueue_.pop_front();
  return true;
}

void ThreadPoolRequestProcessor::WorkerLoop() {
  t_workerOf = this;
  for (;;) {
    QueuedRequest entry;
    if (!TakeNext(entry)) return;
    try {
      entry.request->Execute(entry.context, entry.requestId);
    } catch (...) {
      // A request reaches the game only through the message it delivers
      // itself; one that fails is dropped and the worker goes on.
    }
  }
}

void ThreadPoolRequestProcessor::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    wakeUp_.notify_all();
  }
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
  std::deque<QueuedRequest> discarded;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    discarded.swap(readyQueue_);
  }
  // Destroyed here, outside the mutex, without running.
}

}  // namespace ZVK::Platform
