#include "client/requests/message_queue.h"

namespace ZVK::Platform {

void MessageQueue::Push(zvkMessage* message) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(message);
}

zvkMessage* MessageQueue::Pop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.empty()) return nullptr;
  zvkMessage* front = queue_.front();
  queue_.pop_front();
  return front;
}

}  // namespace ZVK::Platform
