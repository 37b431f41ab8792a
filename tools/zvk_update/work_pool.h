// Runs many small jobs on a few threads: the tool's way of using every core.
//
// Thread rule: RunJobs returns when every job has run or one has failed;
// the jobs run on the calling thread and `threads - 1` others at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ZVK::Update {

// Runs job(0) ... job(count - 1), each once, on `threads` threads (at least
// one). A job returns false with *error set to fail: the jobs not yet begun
// are skipped, and RunJobs returns false with the first failure's error.
inline bool RunJobs(std::size_t count, unsigned threads,
                    const std::function<bool(std::size_t, std::string*)>& job, std::string* error) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex errorMutex;
  const auto work = [&] {
    for (std::size_t i = next++; i < count && !failed; i = next++) {
      std::string message;
      bool ok = false;
      try {
        ok = job(i, &message);
      } catch (const std::exception& e) {
        message = e.what();
      }
      if (!ok) {
        std::lock_guard<std::mutex> lock(errorMutex);
        if (!failed.exchange(true)) *error = message;
      }
    }
  };
  const std::size_t helpers = std::min<std::size_t>(threads > 0 ? threads - 1 : 0, count);
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < helpers + 1 && t < count; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
  return !failed;
}

}  // namespace ZVK::Update
