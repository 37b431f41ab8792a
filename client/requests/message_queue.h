// Finished messages waiting for the game to pop them, in the order in which
// their places were taken.
//
// A delivery takes its place (Reserve) when the answer has been read, and
// fills it once the message is made, which several workers do at once: the
// queue then hands messages out in the order the answers were read, however
// long each took to make. An entry that waits for its message holds back the
// ones behind it; a place given up unfilled is passed over.
//
// Thread rule: every method may be called from any thread; the mutex is held
// for one change of one entry only, never with another lock of the library.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "common/thread_annotations.h"

struct zvkMessage;

namespace ZVK::Platform {

class MessageQueue {
 public:
  // One place in the queue. Move-only; it belongs to one delivery at a time.
  // Dropped unfilled (the record could not be read, or the delivery was
  // discarded), it is withdrawn: it pops as nothing, not even as a null
  // entry, and no longer holds back the entries behind it. An empty place
  // (default-made or moved from) belongs to no queue.
  class Place {
   public:
    Place() = default;
    Place(Place&& other) noexcept;
    Place& operator=(Place&& other) noexcept;
    ~Place();

    // Puts `message` (ownership passes; null is queued too) into the place.
    // REQUIRES: a place of a queue, not filled before.
    void Fill(std::unique_ptr<zvkMessage> message);

   private:
    friend class MessageQueue;
    Place(MessageQueue* queue, std::uint64_t number) : queue_(queue), number_(number) {}

    MessageQueue* queue_ = nullptr;  // null once filled or withdrawn
    std::uint64_t number_ = 0;
  };

  MessageQueue() = default;
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // A place behind every place taken so far. The queue must outlive it.
  Place Reserve();

  // Appends `message` (ownership passes to the queue; null is queued too):
  // a place taken and filled at once.
  void Push(std::unique_ptr<zvkMessage> message);

  // Removes and returns the oldest entry (ownership passes to the caller);
  // null when the queue is empty, when that entry is null, or while it still
  // waits for its message. When nothing can pop it takes no lock, so a game
  // polling every frame (or in a tight loop) never holds up a worker that is
  // delivering.
  zvkMessage* Pop();

  // The number of filled entries not yet popped, null ones included (places
  // that still wait are not counted).
  size_t Size() const;

 private:
  enum class State : std::uint8_t { kWaiting, kFilled, kWithdrawn };
  struct Entry {
    zvkMessage* message = nullptr;  // owned once filled
    State state = State::kWaiting;
  };

  void Fill(std::uint64_t number, zvkMessage* message);
  void Withdraw(std::uint64_t number);
  // Drops withdrawn entries from the front and publishes what Pop and Size
  // read without the lock.
  void Settle() ZVK_REQUIRES(mutex_);

  mutable Mutex mutex_;
  // Owned entries, oldest first; messages still queued when the process ends
  // are never freed, like the context that holds the queue. The front entry
  // is never a withdrawn one.
  std::deque<Entry> entries_ ZVK_GUARDED_BY(mutex_);
  std::uint64_t frontNumber_ ZVK_GUARDED_BY(mutex_) = 0;  // the place of entries_.front()
  size_t filled_ ZVK_GUARDED_BY(mutex_) = 0;              // kFilled entries
  std::atomic<size_t> size_{0};                           // filled_, written under mutex_
  std::atomic<bool> frontFilled_{false};  // entries_.front() is kFilled, written under mutex_
};

}  // namespace ZVK::Platform
