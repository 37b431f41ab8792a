/*
 * Keeps the entries in a deque and numbers them in a running count, so that a Place finds its
 * entry by subtracting frontNumber_ even after pops. Each change of an entry is made under the
 * mutex and followed by Settle, which clears withdrawn entries from the front and publishes the
 * atomics that Size and Pop read without the lock.
 */
#include "client/requests/message_queue.h"

#include <utility>

#include "client/results/message.h"

namespace ZVK::Platform {

MessageQueue::Place::Place(Place&& other) noexcept
    : queue_(std::exchange(other.queue_, nullptr)), number_(other.number_) {}

MessageQueue::Place& MessageQueue::Place::operator=(Place&& other) noexcept {
  if (this != &other) {
    if (queue_ != nullptr) queue_->Withdraw(number_);
    queue_ = std::exchange(other.queue_, nullptr);
    number_ = other.number_;
  }
  return *this;
}

MessageQueue::Place::~Place() {
  if (queue_ != nullptr) queue_->Withdraw(number_);
}

void MessageQueue::Place::Fill(std::unique_ptr<zvkMessage> message) {
  if (queue_ == nullptr) return;  // no place: the message goes with the argument
  // queue_ is cleared so that the destructor does not withdraw the filled entry.
  std::exchange(queue_, nullptr)->Fill(number_, message.release());
}

MessageQueue::Place MessageQueue::Reserve() {
  MutexLock lock(mutex_);
  entries_.emplace_back();
  Settle();
  // With frontNumber_ 5 and three entries after the append, the new place is number 7, found later
  // at index 7 - 5 = 2.
  return Place(this, frontNumber_ + entries_.size() - 1);
}

void MessageQueue::Push(std::unique_ptr<zvkMessage> message) {
  MutexLock lock(mutex_);
  entries_.push_back(Entry{message.get(), State::kFilled});
  // Released only now: had push_back thrown, the message would still have its owner.
  message.release();
  ++filled_;
  Settle();
}

void MessageQueue::Fill(std::uint64_t number, zvkMessage* message) {
  MutexLock lock(mutex_);
  entries_[static_cast<size_t>(number - frontNumber_)] = Entry{message, State::kFilled};
  ++filled_;
  Settle();
}

void MessageQueue::Withdraw(std::uint64_t number) {
  MutexLock lock(mutex_);
  // Behind the front the entry stays in the deque, so the numbers of later places keep matching
  // their indexes.
  entries_[static_cast<size_t>(number - frontNumber_)].state = State::kWithdrawn;
  Settle();
}

void MessageQueue::Settle() {
  while (!entries_.empty() && entries_.front().state == State::kWithdrawn) {
    entries_.pop_front();
    ++frontNumber_;
  }
  // The front first: a thread that sees the new size then sees the front
  // that goes with it, so that "Size() says n are in" lets n pops succeed.
  frontFilled_.store(!entries_.empty() && entries_.front().state == State::kFilled,
                     std::memory_order_release);
  size_.store(filled_, std::memory_order_release);
}

size_t MessageQueue::Size() const { return size_.load(std::memory_order_acquire); }

zvkMessage* MessageQueue::Pop() {
  if (!frontFilled_.load(std::memory_order_acquire)) return nullptr;
  MutexLock lock(mutex_);
  // Tested again because another thread may have popped the front since the unlocked check.
  if (entries_.empty() || entries_.front().state != State::kFilled) return nullptr;
  zvkMessage* front = entries_.front().message;
  entries_.pop_front();
  ++frontNumber_;
  --filled_;
  Settle();
  return front;
}

}  // namespace ZVK::Platform
