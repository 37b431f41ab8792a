// Finished messages waiting for the game to pop them.
//
// Thread rule: Push and Pop may be called from any thread; the mutex is held
// for one append or one removal only, never with another lock of the library.
#pragma once

#include <atomic>
#include <deque>
#include <memory>

#include "common/thread_annotations.h"

struct zvkMessage;

namespace ZVK::Platform {

class MessageQueue {
 public:
  MessageQueue() = default;
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // Appends `message` (ownership passes to the queue; null is queued too).
  void Push(std::unique_ptr<zvkMessage> message);

  // Removes and returns the oldest entry (ownership passes to the caller);
  // null when the queue is empty or that entry is null. On an empty queue it
  // takes no lock, so a game polling every frame (or in a tight loop) never
  // holds up a worker that is delivering.
  zvkMessage* Pop();

  // The number of entries, null ones included.
  size_t Size() const;

 private:
  mutable Mutex mutex_;
  // Owned entries; messages still queued when the process ends are never
  // freed, like the context that holds the queue.
  std::deque<zvkMessage*> queue_ ZVK_GUARDED_BY(mutex_);
  std::atomic<size_t> size_{0};  // queue_.size(), written under mutex_
};

}  // namespace ZVK::Platform
