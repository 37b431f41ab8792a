// The queue of finished messages.
#include "client/requests/message_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "client/results/message.h"

namespace ZVK::Platform {
namespace {

// Drives MessageQueue through its two ways in: Push, which adds an entry at once, and Reserve,
// which takes a place now and leaves the filling to a later Fill. Entries come out in the order
// their places were taken, so an unfilled place in front holds back those behind it until it is
// filled or dropped. Pop gives a raw pointer that the caller must delete. A null from it can mean
// an empty queue, a waiting place or a queued null entry, and only a change in Size tells the last
// one apart.
TEST(MessageQueueTest, EntriesPopInDeliveryOrderAndANullEntryPopsAsNull) {
  MessageQueue queue;
  EXPECT_EQ(queue.Pop(), nullptr) << "an empty queue gives null at once";
  queue.Push(CreateResultMessage(2, "", 101));
  queue.Push(nullptr);
  queue.Push(CreateResultMessage(3, "", 102));
  EXPECT_EQ(queue.Size(), 3u) << "the null entry counts";
  std::unique_ptr<zvkMessage> first(queue.Pop());
  std::unique_ptr<zvkMessage> hole(queue.Pop());
  std::unique_ptr<zvkMessage> second(queue.Pop());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->requestId, 101u);
  EXPECT_EQ(hole, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->requestId, 102u);
  EXPECT_EQ(queue.Pop(), nullptr);
  EXPECT_EQ(queue.Size(), 0u);
}

TEST(MessageQueueTest, ThousandsOfUnpoppedMessagesStayQueued) {
  MessageQueue queue;
  constexpr zvkRequestId kCount = 5000;
  for (zvkRequestId i = 1; i <= kCount; ++i) queue.Push(CreateResultMessage(2, "", i));
  EXPECT_EQ(queue.Size(), kCount);
  for (zvkRequestId i = 1; i <= kCount; ++i) {
    std::unique_ptr<zvkMessage> message(queue.Pop());
    ASSERT_NE(message, nullptr) << i;
    ASSERT_EQ(message->requestId, i);
  }
}

// The id of each entry that pops now, until the queue gives null (0 for a
// null entry that has filled entries behind it).
std::vector<zvkRequestId> PopAll(MessageQueue& queue) {
  std::vector<zvkRequestId> ids;
  for (;;) {
    // Popping a null entry lowers Size by one, while an empty queue or a waiting place in front
    // leaves it alone. The comparison holds only while no other thread uses the queue.
    const size_t before = queue.Size();
    std::unique_ptr<zvkMessage> message(queue.Pop());
    if (message == nullptr && queue.Size() == before) return ids;
    ids.push_back(message ? message->requestId : 0);
  }
}

TEST(MessageQueueTest, PlacesPopInTheOrderTheyWereTakenWhateverOrderTheyAreFilledIn) {
  MessageQueue queue;
  MessageQueue::Place first = queue.Reserve();
  MessageQueue::Place second = queue.Reserve();
  queue.Push(CreateResultMessage(2, "", 3));  // a place of its own, behind both
  second.Fill(CreateResultMessage(2, "", 2));
  // Three places are taken, but only the second and the pushed one are filled, and Size counts
  // filled ones.
  EXPECT_EQ(queue.Size(), 2u);
  EXPECT_EQ(queue.Pop(), nullptr) << "the oldest place still waits";
  EXPECT_EQ(queue.Size(), 2u) << "and nothing popped";
  first.Fill(CreateResultMessage(2, "", 1));
  EXPECT_EQ(PopAll(queue), (std::vector<zvkRequestId>{1, 2, 3}));
  EXPECT_EQ(queue.Size(), 0u);
}

TEST(MessageQueueTest, APlaceDroppedUnfilledPopsAsNothingAndHoldsNothingBack) {
  MessageQueue queue;
  std::optional<MessageQueue::Place> front(queue.Reserve());
  std::optional<MessageQueue::Place> middle(queue.Reserve());
  MessageQueue::Place moved = queue.Reserve();
  MessageQueue::Place last = std::move(moved);  // a move keeps the place
  last.Fill(CreateResultMessage(2, "", 3));
  // Destroying an unfilled place withdraws it, so 3 does not wait for it and no 0 shows up between
  // 1 and 3.
  middle.reset();
  front->Fill(CreateResultMessage(2, "", 1));
  EXPECT_EQ(PopAll(queue), (std::vector<zvkRequestId>{1, 3})) << "a withdrawn place between";
  MessageQueue::Place waiting = queue.Reserve();
  queue.Push(nullptr);
  { MessageQueue::Place dropped = std::move(waiting); }
  EXPECT_EQ(queue.Size(), 1u);
  EXPECT_EQ(PopAll(queue), (std::vector<zvkRequestId>{0})) << "a withdrawn place in front";
}

TEST(MessageQueueTest, PushersOnManyThreadsLoseNothing) {
  MessageQueue queue;
  constexpr int kThreads = 8;
  constexpr zvkRequestId kPerThread = 200;
  std::vector<std::thread> pushers;
  for (int t = 0; t < kThreads; ++t) {
    pushers.emplace_back([&queue, t] {
      for (zvkRequestId i = 0; i < kPerThread; ++i)
        queue.Push(CreateResultMessage(2, "", t * kPerThread + i));
    });
  }
  // The ids t * 200 + i run from 0 to 1599 without a repeat, so each one indexes its own counter.
  std::vector<int> seen(kThreads * kPerThread, 0);
  size_t popped = 0;
  while (popped < seen.size()) {
    if (zvkMessage* message = queue.Pop()) {
      ++seen[message->requestId];
      ++popped;
      delete message;
    } else {
      std::this_thread::yield();
    }
  }
  // Joining is required even though every message has arrived: destroying a joinable std::thread
  // ends the program.
  for (auto& pusher : pushers) pusher.join();
  EXPECT_EQ(seen, std::vector<int>(seen.size(), 1));
  EXPECT_EQ(queue.Pop(), nullptr);
}

}  // namespace
}  // namespace ZVK::Platform
