// The eight-worker pool: concurrency, order, errors, shutdown and ids.
#include "client/requests/thread_pool_request_processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "client/base/zvk_platform_exception.h"
#include "client/requests/request.h"

namespace ZVK::Platform {

// What only the tests read of a pool.
class ThreadPoolRequestProcessorPeer {
 public:
  // Lets the shutdown test wait until a Shutdown on another thread has taken effect before it lets
  // the running requests finish.
  static bool Stopping(const ThreadPoolRequestProcessor& pool) { return pool.stoppingSeen_.load(); }
};

namespace {

// A request that reports when it starts and waits for a gate: any of the
// `open` ones, or its own.
class GateRequest : public Request {
 public:
  // Shared by the requests and the test thread. Requests lock the mutex even in their destructor,
  // so this must outlive the pool; the tests declare it first for that reason.
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    int open = 0;            // how many may finish
    std::set<int> released;  // the numbers that may finish
    std::vector<int> started;
    int finished = 0;
    int destroyed = 0;
  };

  GateRequest(Shared& shared, int number, bool oneAtATime = false)
      : shared_(shared), number_(number), oneAtATime_(oneAtATime) {}
  // Counts requests that ran and requests dropped from the queue alike, which is how a test sees
  // that discarded ones were freed.
  ~GateRequest() override {
    std::lock_guard<std::mutex> lock(shared_.mutex);
    ++shared_.destroyed;
    shared_.changed.notify_all();
  }

  void Execute(zvkRequestId) override {
    std::unique_lock<std::mutex> lock(shared_.mutex);
    shared_.started.push_back(number_);
    shared_.changed.notify_all();
    // Waiting gives up the mutex, so other requests can start and the test can look at the counts
    // meanwhile.
    shared_.changed.wait(lock, [&] { return shared_.open > 0 || shared_.released.count(number_); });
    // A request released by its number leaves the permits alone. Any other uses one up: after
    // Open(shared, 1) a single waiter takes open from 1 to 0 and the rest keep waiting.
    if (shared_.released.count(number_) == 0) --shared_.open;
    ++shared_.finished;
    shared_.changed.notify_all();
  }

  bool RunsOneAtATime() const override { return oneAtATime_; }

 private:
  Shared& shared_;
  int number_;
  bool oneAtATime_;
};

// The condition runs with the mutex held, so it must read the fields directly; calling Started,
// Open or Release from it would lock the same mutex twice. The result is false if the condition
// still fails after ten seconds.
bool WaitFor(GateRequest::Shared& shared, const std::function<bool()>& condition) {
  std::unique_lock<std::mutex> lock(shared.mutex);
  return shared.changed.wait_for(lock, std::chrono::seconds(10), condition);
}

// Adds permits that any request may take, now or when it starts later. All waiters are woken
// because requests and the test thread wait on the same variable for different things.
void Open(GateRequest::Shared& shared, int count) {
  std::lock_guard<std::mutex> lock(shared.mutex);
  shared.open += count;
  shared.changed.notify_all();
}

TEST(ThreadPoolTest, EightRunAtOnceAndQueuedOnesStartInOrderAsWorkersFree) {
  GateRequest::Shared shared;
  std::atomic<std::uint64_t> counter{1};
  ThreadPoolRequestProcessor pool(counter);
  for (int i = 0; i < 11; ++i) pool.Submit(std::make_unique<GateRequest>(shared, i));
  ASSERT_TRUE(WaitFor(shared, [&] { return shared.started.size() == 8; }));
  // A start that must not happen cannot be waited for, so a wrong ninth one gets 50 ms to show
  // itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    EXPECT_EQ(shared.started.size(), 8u) << "a ninth started while eight were busy";
  }
  // Each permit lets one request finish, and the worker it frees takes the next in the queue, so
  // the count climbs through 9, 10 and 11.
  for (size_t running = 9; running <= 11; ++running) {
    Open(shared, 1);
    ASSERT_TRUE(WaitFor(shared, [&] { return shared.started.size() == running; }));
  }
  // The first eight may start in any order on their workers, so only the entries from index 8 on
  // have a fixed order.
  EXPECT_EQ(std::vector<int>(shared.started.begin() + 8, shared.started.end()),
            (std::vector<int>{8, 9, 10}));
  Open(shared, 100);
  ASSERT_TRUE(WaitFor(shared, [&] { return shared.finished == 11; }));
}

// Lets one particular request finish, where Open leaves open which one does. The number stays
// released, so this also works before the request starts.
void Release(GateRequest::Shared& shared, int number) {
  std::lock_guard<std::mutex> lock(shared.mutex);
  shared.released.insert(number);
  shared.changed.notify_all();
}

std::set<int> Started(GateRequest::Shared& shared) {
  std::lock_guard<std::mutex> lock(shared.mutex);
  return std::set<int>(shared.started.begin(), shared.started.end());
}

TEST(ThreadPoolTest, OneAtATimeRequestsRunInTheirOrderAndTheOthersGoAheadOfThem) {
  GateRequest::Shared shared;
  std::atomic<std::uint64_t> counter{1};
  ThreadPoolRequestProcessor pool(counter);
  // 0, 1 and 3 run one at a time; 2 and 4 beside anything.
  for (int i = 0; i < 5; ++i)
    pool.Submit(std::make_unique<GateRequest>(shared, i, i != 2 && i != 4));
  // 0 holds the one-at-a-time turn while 2 and 4 run beside it. 1 and 3 stay queued for that turn,
  // not for want of a worker.
  ASSERT_TRUE(WaitFor(shared, [&] { return shared.started.size() == 3; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Started(shared), (std::set<int>{0, 2, 4}))
      << "one at a time, and the others past the waiting ones";
  Release(shared, 0);
  ASSERT_TRUE(WaitFor(shared, [&] { return shared.started.size() == 4; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Started(shared), (std::set<int>{0, 1, 2, 4})) << "the next in order, alone";
  Release(shared, 1);
  ASSERT_TRUE(WaitFor(shared, [&] { return shared.started.size() == 5; }));
  Open(shared, 100);
  ASSERT_TRUE(WaitFor(shared, [&] { return shared.finished == 5; }));
}

class ThrowingRequest : public Request {
 public:
  explicit ThrowingRequest(int kind) : kind_(kind) {}
  void Execute(zvkRequestId) override {
    // The four kinds cover the library's exception, a standard one, a C string and an int, the
    // last two not derived from std::exception.
    switch (kind_ % 4) {
      case 0:
        throw ZVKPlatformException("library");
      case 1:
        throw std::runtime_error("standard");
      case 2:
        throw "plain text";
      default:
        throw 42;
    }
  }

 private:
  int kind_;
};

TEST(ThreadPoolTest, ThrowingRequestsDoNotEndTheirWorkers) {
  GateRequest::Shared shared;
  std::atomic<std::uint64_t> counter{1};
  ThreadPoolRequestProcessor pool(counter);
  // 32 throws are four for each of the eight workers, so if a throw ended its worker, none would
  // be left for the gate requests below.
  for (int i = 0; i < 32; ++i) pool.Submit(std::make_unique<ThrowingRequest>(i));
  Open(shared, 8);
  for (int i = 0; i < 8; ++i) pool.Submit(std::make_unique<GateRequest>(shared, i));
  EXPECT_TRUE(WaitFor(shared, [&] { return shared.finished == 8; }));
}

TEST(ThreadPoolTest, ShutdownFinishesRunningRequestsAndDiscardsQueuedOnes) {
  GateRequest::Shared shared;
  std::atomic<std::uint64_t> counter{1};
  auto pool = std::make_unique<ThreadPoolRequestProcessor>(counter);
  for (int i = 0; i < 13; ++i) pool->Submit(std::make_unique<GateRequest>(shared, i));
  ASSERT_TRUE(WaitFor(shared, [&] { return shared.started.size() == 8; }));
  // Shutdown waits for the running requests, which are held at the gate, so it needs a thread of
  // its own while this one opens the gate.
  std::thread stopper([&] { pool->Shutdown(); });
  while (!ThreadPoolRequestProcessorPeer::Stopping(*pool)) std::this_thread::yield();
  // Opening any earlier could free a worker before the pool is stopping, and it would then start a
  // queued request.
  Open(shared, 8);
  stopper.join();
  std::lock_guard<std::mutex> lock(shared.mutex);
  EXPECT_EQ(shared.finished, 8);
  EXPECT_EQ(shared.started.size(), 8u) << "a queued request ran after Shutdown";
  // The 8 that ran and the 5 discarded are all destroyed by the time Shutdown returns, while the
  // pool object itself still exists.
  EXPECT_EQ(shared.destroyed, 13);
}

TEST(ThreadPoolTest, IdsAreTakenFromTheCounterItWasGivenInSubmissionOrder) {
  GateRequest::Shared shared;
  Open(shared, 2);
  std::atomic<std::uint64_t> counter{41};
  ThreadPoolRequestProcessor pool(counter);
  const zvkRequestId a = pool.Submit(std::make_unique<GateRequest>(shared, 0));
  const zvkRequestId b = pool.Submit(std::make_unique<GateRequest>(shared, 1));
  EXPECT_EQ(a, 41u);
  EXPECT_EQ(b, a + 1);
  // The counter holds the next id to give out: 41 and 42 are taken, so 43 is left.
  EXPECT_EQ(counter.load(), 43u);
  EXPECT_TRUE(WaitFor(shared, [&] { return shared.finished == 2; }));
}

}  // namespace
}  // namespace ZVK::Platform
