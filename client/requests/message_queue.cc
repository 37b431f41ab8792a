#include "client/requests/message_queue.h"

namespace ZVK::Platform {

void MessageQueue::Push(std::unique_ptr<zvkMessage> message) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(message.get());
  message.release();
}

size_t MessageQueue::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

zvkMessage* MessageQueue::Pop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.empty()) return nullptr;
  zvkMessage* front = queue_.front();
  queue_.pop_front();
  return front;
}

}  // namespace ZVK::Platform
