// The one delivery step: answer to message, the active token, the queue.
#include "client/requests/answer_delivery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/requests/active_access_token_slot.h"
#include "client/requests/thread_pool_request_processor.h"
#include "client/results/access_token.h"
#include "client/results/message.h"
#include "client/results/purchase.h"

namespace ZVK::Platform {
namespace {

Result<std::string> Answer(const std::string& text) {
  return Result<std::string>{std::make_unique<std::string>(text), {}};
}

// A delivery whose messages are collected in order.
class AnswerDeliveryTest : public ::testing::Test {
 protected:
  bool WaitForDelivered(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return delivered_.size() == count; });
  }

  // Declared so that the pool stops before what its workers touch goes.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<zvkMessage>> delivered_;
  std::atomic<std::uint64_t> counter_{500};
  ActiveAccessTokenSlot slot_;
  ThreadPoolRequestProcessor pool_{counter_};
  AnswerDelivery delivery_{pool_, slot_, [this](std::unique_ptr<zvkMessage> message) {
                             std::lock_guard<std::mutex> lock(mutex_);
                             delivered_.push_back(std::move(message));
                             changed_.notify_all();
                           }};
};

TEST_F(AnswerDeliveryTest, AnsweredAppEventDeliversANullEntryAndOthersTheirMessage) {
  delivery_.HandOver(0, 21, Answer("<Ok/>"));
  ASSERT_TRUE(WaitForDelivered(1));
  delivery_.HandOver(2, 22, Answer("<R></R>"));
  ASSERT_TRUE(WaitForDelivered(2));
  std::lock_guard<std::mutex> lock(mutex_);
  EXPECT_EQ(delivered_[0], nullptr);
  ASSERT_NE(delivered_[1], nullptr);
  EXPECT_EQ(delivered_[1]->requestId, 22u) << "the answered request's id, not the delivery's";
  EXPECT_EQ(counter_.load(), 502u) << "each hand-over is a request of its own";
  EXPECT_EQ(slot_.Get(), nullptr) << "only a login answer touches the active token";
}

TEST_F(AnswerDeliveryTest, LoginAnswerWithATokenBecomesActiveEvenWhenCancelled) {
  delivery_.Deliver(1, 7,
                    Answer("<R><AccessToken>first</AccessToken><Cancelled>true</Cancelled></R>"));
  ASSERT_NE(slot_.Get(), nullptr);
  EXPECT_EQ(slot_.Get()->tokenString, "first");
  delivery_.Deliver(1, 8, Answer("<R><Error>denied</Error></R>"));
  EXPECT_EQ(slot_.Get()->tokenString, "first") << "an answer without a token leaves it";
  std::lock_guard<std::mutex> lock(mutex_);
  ASSERT_EQ(delivered_.size(), 2u);
  ASSERT_NE(delivered_[0], nullptr);
  EXPECT_EQ(delivered_[0]->requestId, 7u);
  EXPECT_NE(delivered_[0]->GetAccessTokenData(), slot_.Get().get()) << "the active one is a copy";
  ASSERT_NE(delivered_[1], nullptr);
  EXPECT_EQ(delivered_[1]->GetAccessTokenData()->error, "denied");
}

TEST_F(AnswerDeliveryTest, FailedExchangeGivesAMessageReportingTheFailure) {
  delivery_.Deliver(3, 9, Result<std::string>{nullptr, "broken pipe"});
  std::lock_guard<std::mutex> lock(mutex_);
  ASSERT_EQ(delivered_.size(), 1u);
  ASSERT_NE(delivered_[0], nullptr);
  EXPECT_EQ(delivered_[0]->requestId, 9u);
  EXPECT_EQ(delivered_[0]->GetPurchaseData()->error, "broken pipe");
  EXPECT_EQ(slot_.Get(), nullptr);
}

}  // namespace
}  // namespace ZVK::Platform
