#include "client/requests/thread_pool_request_processor.h"

#include <chrono>
#include <string>

#include "os/thread_name.h"

namespace ZVK::Platform {
namespace {

// The processor whose worker runs on this thread, if any.
thread_local const ThreadPoolRequestProcessor* t_workerOf = nullptr;

// How long an idle worker watches the queue before it sleeps.
constexpr auto kSpinTime = std::chrono::microseconds(50);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

ThreadPoolRequestProcessor::ThreadPoolRequestProcessor(std::atomic<std::uint64_t>& nextRequestId)
    : nextRequestId_(nextRequestId) {
  try {
    workers_.reserve(kWorkerCount);
    for (int i = 0; i < kWorkerCount; ++i) workers_.emplace_back([this, i] { WorkerLoop(i); });
  } catch (...) {
    Shutdown();
    throw;
  }
}

ThreadPoolRequestProcessor::~ThreadPoolRequestProcessor() { Shutdown(); }

zvkRequestId ThreadPoolRequestProcessor::Submit(std::unique_ptr<Request> request) {
  const zvkRequestId id = nextRequestId_.fetch_add(1);
  const bool oneAtATime = request->RunsOneAtATime();
  bool runnable;
  {
    MutexLock lock(mutex_);
    (oneAtATime ? oneAtATimeQueue_ : readyQueue_)
        .push_back(QueuedRequest{std::move(request), id, oneAtATime, submitted_++});
    PublishRunnable();
    // Behind a running one, a one-at-a-time request waits for that one's
    // worker, which looks again as soon as it is done.
    runnable = !oneAtATime || !oneAtATimeRunning_;
  }
  // Nobody needs waking either when a worker submits (the hand-over at the
  // end of a pipe exchange: that worker takes the next request as soon as it
  // returns) or when an idle worker is watching the queue and this
  // submission is the one that claims it. Each saves a thread wake-up on the
  // round trip.
  if (runnable && t_workerOf != this && !watching_.exchange(false)) wakeUp_.NotifyOne();
  return id;
}

void ThreadPoolRequestProcessor::SpinBriefly() {
  if (runnable_.load(std::memory_order_acquire) > 0) return;
  bool expected = false;
  if (!watching_.compare_exchange_strong(expected, true)) return;  // one watcher is enough
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  while (watching_.load() && !stoppingSeen_.load() && std::chrono::steady_clock::now() < until) {
    for (int i = 0; i < 16; ++i) CpuRelax();
  }
  // Whoever clears the flag first decides: a submitter that cleared it has
  // already queued its request, which TakeNext now finds under the mutex.
  watching_.store(false);
}

std::deque<ThreadPoolRequestProcessor::QueuedRequest>* ThreadPoolRequestProcessor::NextRunnable() {
  const bool oneAtATimeMayRun = !oneAtATimeRunning_ && !oneAtATimeQueue_.empty();
  if (readyQueue_.empty()) return oneAtATimeMayRun ? &oneAtATimeQueue_ : nullptr;
  if (oneAtATimeMayRun && oneAtATimeQueue_.front().order < readyQueue_.front().order) {
    return &oneAtATimeQueue_;
  }
  return &readyQueue_;
}

void ThreadPoolRequestProcessor::PublishRunnable() {
  const bool oneAtATimeMayRun = !oneAtATimeRunning_ && !oneAtATimeQueue_.empty();
  runnable_.store(readyQueue_.size() + (oneAtATimeMayRun ? 1 : 0), std::memory_order_release);
}

bool ThreadPoolRequestProcessor::TakeNext(QueuedRequest& next, bool finishedOneAtATime) {
  // A worker whose one-at-a-time request just ended does not watch: the next
  // one of those is its to take.
  if (!finishedOneAtATime) SpinBriefly();
  bool wakeAnother;
  {
    MutexLock lock(mutex_);
    if (finishedOneAtATime) oneAtATimeRunning_ = false;
    if (stopping_) return false;
    std::deque<QueuedRequest>* queue;
    while ((queue = NextRunnable()) == nullptr) {
      wakeUp_.Wait(mutex_);
      if (stopping_) return false;
    }
    next = std::move(queue->front());
    queue->pop_front();
    if (next.oneAtATime) oneAtATimeRunning_ = true;
    PublishRunnable();
    // A submission from a worker wakes nobody, trusting that worker to take
    // it; when it took something else (the next pipe exchange, say),
    // another worker must: the watcher, when there is one, else a sleeper.
    wakeAnother = NextRunnable() != nullptr;
  }
  // After the unlock, so that the worker woken does not wait for the mutex.
  if (wakeAnother && !watching_.exchange(false)) wakeUp_.NotifyOne();
  return true;
}

void ThreadPoolRequestProcessor::WorkerLoop(int index) {
  t_workerOf = this;
  // So that a debugger or a profiler of the game can tell the workers apart.
  Os::SetCurrentThreadName("zvk-worker-" + std::to_string(index));
  bool finishedOneAtATime = false;
  for (;;) {
    QueuedRequest entry;
    if (!TakeNext(entry, finishedOneAtATime)) return;
    try {
      entry.request->Execute(entry.requestId);
    } catch (...) {
      // A request reaches the game only through the message it delivers
      // itself; one that fails is dropped and the worker goes on.
    }
    finishedOneAtATime = entry.oneAtATime;
    // Destroyed before the next is taken, outside the lock.
    entry.request.reset();
  }
}

void ThreadPoolRequestProcessor::Shutdown() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
    stoppingSeen_.store(true);
    wakeUp_.NotifyAll();
  }
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
  std::deque<QueuedRequest> discarded;
  std::deque<QueuedRequest> discardedOneAtATime;
  {
    MutexLock lock(mutex_);
    discarded.swap(readyQueue_);
    discardedOneAtATime.swap(oneAtATimeQueue_);
    runnable_.store(0, std::memory_order_release);
  }
  // Destroyed here, outside the mutex, without running.
}

}  // namespace ZVK::Platform
