// The queue of finished messages.
#include "client/requests/message_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "client/results/message.h"

namespace ZVK::Platform {
namespace {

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
  for (auto& pusher : pushers) pusher.join();
  EXPECT_EQ(seen, std::vector<int>(seen.size(), 1));
  EXPECT_EQ(queue.Pop(), nullptr);
}

}  // namespace
}  // namespace ZVK::Platform
