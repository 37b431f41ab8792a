// Lock contracts that clang's thread-safety analysis checks
// (-Wthread-safety); other compilers see nothing.
//
// Members marked ZVK_GUARDED_BY(m) may only be touched with `m` held;
// functions marked ZVK_REQUIRES(m) must be called with it held. The standard
// mutex types carry no capability attributes outside libc++, so locks that
// the analysis must follow are taken through ZVK::Mutex and ZVK::MutexLock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#  define ZVK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#  define ZVK_THREAD_ANNOTATION(x)
#endif

#define ZVK_CAPABILITY(x) ZVK_THREAD_ANNOTATION(capability(x))
#define ZVK_SCOPED_CAPABILITY ZVK_THREAD_ANNOTATION(scoped_lockable)
#define ZVK_GUARDED_BY(x) ZVK_THREAD_ANNOTATION(guarded_by(x))
#define ZVK_PT_GUARDED_BY(x) ZVK_THREAD_ANNOTATION(pt_guarded_by(x))
#define ZVK_REQUIRES(...) ZVK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ZVK_EXCLUDES(...) ZVK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ZVK_ACQUIRE(...) ZVK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ZVK_RELEASE(...) ZVK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ZVK_NO_THREAD_SAFETY_ANALYSIS ZVK_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace ZVK {

// A std::mutex that the analysis knows as a capability.
class ZVK_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ZVK_ACQUIRE() { mutex_.lock(); }
  void Unlock() ZVK_RELEASE() { mutex_.unlock(); }

  // For std::condition_variable waits, which need the std::mutex itself.
  std::mutex& native() { return mutex_; }

 private:
  std::mutex mutex_;
};

// Holds `mutex` for its scope.
class ZVK_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ZVK_ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~MutexLock() ZVK_RELEASE() { mutex_.Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

// A condition variable waited on with a ZVK::Mutex held.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // Releases `mutex` while waiting and holds it again on return.
  void Wait(Mutex& mutex) ZVK_REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.native(), std::adopt_lock);
    cv_.wait(lock);
    lock.release();
  }

  // The same for at most `timeout`; false when it ran out.
  template <typename Rep, typename Period>
  bool WaitFor(Mutex& mutex, std::chrono::duration<Rep, Period> timeout) ZVK_REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.native(), std::adopt_lock);
    const bool signalled = cv_.wait_for(lock, timeout) == std::cv_status::no_timeout;
    lock.release();
    return signalled;
  }

  void NotifyOne() { cv_.notify_one(); }
  void NotifyAll() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

}  // namespace ZVK
