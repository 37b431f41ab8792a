// The delivery: answer to message, the active token, the queue, in the
// order the answers were read.
#include "client/requests/answer_delivery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/base/enumeration_names.h"
#include "client/requests/active_access_token_slot.h"
#include "client/requests/message_queue.h"
#include "client/requests/thread_pool_request_processor.h"
#include "client/results/access_token.h"
#include "client/results/message.h"
#include "client/results/purchase.h"

namespace ZVK::Platform {
namespace {

Result<std::string> Answer(const std::string& text) {
  return Result<std::string>{std::make_unique<std::string>(text), {}};
}

// The answer to login `n`: user id n and token "token-n", padded to about
// `size` bytes, so that answers take longer or shorter to read into records.
std::string LoginAnswer(int n, size_t size = 0) {
  std::string token = "token-" + std::to_string(n);
  if (token.size() < size) token += std::string(size - token.size(), 'p');
  return "<LoginResponse><UserId>" + std::to_string(n) + "</UserId><AccessToken>" + token +
         "</AccessToken><Permissions>public_profile,email</Permissions></LoginResponse>";
}

// A pipe exchange whose answer has just been read: like a NamedPipeRequest,
// it runs one at a time and hands the answer over as its last step.
class AnsweredExchange : public Request {
 public:
  AnsweredExchange(AnswerDelivery& delivery, std::string answer)
      : delivery_(delivery), answer_(std::move(answer)) {}
  void Execute(zvkRequestId requestId) override {
    delivery_.HandOver(MessageTypes::kAccessToken, requestId, Answer(answer_));
  }
  bool RunsOneAtATime() const override { return true; }

 private:
  AnswerDelivery& delivery_;
  const std::string answer_;
};

// A delivery into a queue of its own.
class AnswerDeliveryTest : public ::testing::Test {
 protected:
  // Waits until `count` entries are in the queue (null ones too), every
  // place taken so far filled.
  bool WaitForQueued(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (queue_.Size() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

  // The next `count` entries, once all of them are in.
  std::vector<std::unique_ptr<zvkMessage>> PopEntries(size_t count) {
    EXPECT_TRUE(WaitForQueued(count));
    std::vector<std::unique_ptr<zvkMessage>> entries;
    for (size_t i = 0; i < count; ++i) entries.emplace_back(queue_.Pop());
    return entries;
  }

  // Submits one exchange per answer, in order, from this thread.
  void Exchange(const std::vector<std::string>& answers) {
    for (const std::string& answer : answers) {
      pool_.Submit(std::make_unique<AnsweredExchange>(delivery_, answer));
    }
  }

  // The user ids of the next `count` login messages, in the order they
  // popped (0 for an entry that is not a login message).
  std::vector<std::uint64_t> PopUserIds(size_t count) {
    std::vector<std::uint64_t> ids;
    for (const auto& message : PopEntries(count)) {
      ids.push_back(message ? message->GetAccessTokenData()->userId : 0);
    }
    return ids;
  }

  // Declared so that the pool stops before what its workers touch goes.
  MessageQueue queue_;
  std::atomic<std::uint64_t> counter_{500};
  ActiveAccessTokenSlot slot_;
  ThreadPoolRequestProcessor pool_{counter_};
  AnswerDelivery delivery_{pool_, slot_, queue_};
};

TEST_F(AnswerDeliveryTest, AnsweredAppEventDeliversANullEntryAndOthersTheirMessage) {
  delivery_.HandOver(0, 21, Answer("<Ok/>"));
  ASSERT_TRUE(WaitForQueued(1));
  delivery_.HandOver(2, 22, Answer("<R></R>"));
  const auto delivered = PopEntries(2);
  EXPECT_EQ(delivered[0], nullptr);
  ASSERT_NE(delivered[1], nullptr);
  EXPECT_EQ(delivered[1]->requestId, 22u) << "the answered request's id, not the delivery's";
  EXPECT_EQ(counter_.load(), 502u) << "each hand-over is a request of its own";
  EXPECT_EQ(slot_.Get(), nullptr) << "only a login answer touches the active token";
}

TEST_F(AnswerDeliveryTest, LoginAnswerWithATokenBecomesActiveEvenWhenCancelled) {
  delivery_.Deliver(1, 7,
                    Answer("<R><AccessToken>first</AccessToken><Cancelled>true</Cancelled></R>"),
                    queue_.Reserve());
  ASSERT_NE(slot_.Get(), nullptr);
  EXPECT_EQ(slot_.Get()->tokenString, "first");
  delivery_.Deliver(1, 8, Answer("<R><Error>denied</Error></R>"), queue_.Reserve());
  EXPECT_EQ(slot_.Get()->tokenString, "first") << "an answer without a token leaves it";
  const auto delivered = PopEntries(2);
  ASSERT_NE(delivered[0], nullptr);
  EXPECT_EQ(delivered[0]->requestId, 7u);
  EXPECT_NE(delivered[0]->GetAccessTokenData(), slot_.Get().get()) << "the active one is a copy";
  ASSERT_NE(delivered[1], nullptr);
  EXPECT_EQ(delivered[1]->GetAccessTokenData()->error, "denied");
}

// A quarter of a megabyte takes long enough to read into a record that the
// short answer behind it is read on another worker meanwhile, even on two
// processors.
constexpr size_t kLongAnswer = 256 * 1024;

// Answers of very different sizes, handed over back to back, are read into
// their records on several workers at once; the long ones finish last.
TEST_F(AnswerDeliveryTest, MessagesPopInTheOrderTheirAnswersWereRead) {
  constexpr int kAnswers = 80;
  std::vector<std::string> answers;
  std::vector<std::uint64_t> expected;
  for (int n = 1; n <= kAnswers; ++n) {
    answers.push_back(LoginAnswer(n, n % 2 == 1 ? kLongAnswer : 0));
    expected.push_back(static_cast<std::uint64_t>(n));
  }
  Exchange(answers);
  EXPECT_EQ(PopUserIds(kAnswers), expected);
}

// Two logins back to back, the first with a long answer: whichever record
// is made last, the second login's token is the one that stays active.
TEST_F(AnswerDeliveryTest, TheLaterOfTwoLoginsBackToBackKeepsTheActiveToken) {
  constexpr int kPairs = 60;
  int earlierActive = 0;
  for (int pair = 0; pair < kPairs; ++pair) {
    const int later = 2 * pair + 2;
    Exchange({LoginAnswer(later - 1, kLongAnswer), LoginAnswer(later)});
    PopUserIds(2);
    if (slot_.Get()->userId != static_cast<std::uint64_t>(later)) ++earlierActive;
  }
  EXPECT_EQ(earlierActive, 0) << "pairs of " << kPairs << " that left the earlier token active";
}

TEST_F(AnswerDeliveryTest, FailedExchangeGivesAMessageReportingTheFailure) {
  delivery_.Deliver(3, 9, Result<std::string>{nullptr, "broken pipe"}, queue_.Reserve());
  const auto delivered = PopEntries(1);
  ASSERT_NE(delivered[0], nullptr);
  EXPECT_EQ(delivered[0]->requestId, 9u);
  EXPECT_EQ(delivered[0]->GetPurchaseData()->error, "broken pipe");
  EXPECT_EQ(slot_.Get(), nullptr);
}

}  // namespace
}  // namespace ZVK::Platform
