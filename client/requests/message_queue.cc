#include "client/requests/message_queue.h"

namespace ZVK::Platform {

void MessageQueue::Push(std::unique_ptr<zvkMessage> message) {
  MutexLock lock(mutex_);
  queue_.push_back(message.get());
  message.release();
  size_.store(queue_.size(), std::memory_order_release);
}

size_t MessageQueue::Size() const { return size_.load(std::memory_order_acquire); }

zvkMessage* MessageQueue::Pop() {
  if (size_.load(std::memory_order_acquire) == 0) return nullptr;
  MutexLock lock(mutex_);
  if (queue_.empty()) return nullptr;
  zvkMessage* front = queue_.front();
  queue_.pop_front();
  size_.store(queue_.size(), std::memory_order_release);
  return front;
}

}  // namespace ZVK::Platform
