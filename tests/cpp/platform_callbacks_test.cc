// How answers reach callables through the C++ layer: once each, on the
// thread that calls RunCallbacks, in the order the answers arrived; never
// for a cancelled request nor after the Platform is gone; failed exchanges
// as error results; answers without a callable by polling; callables'
// exceptions handled as the game asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/cpp/hosted_layer.h"
#include "zvk/platform.hpp"

namespace ZVK::Testing {
namespace {

[[maybe_unused]] LayerHost& g_host = LayerHost::Get();

std::string ShareAnswer(int postId) {
  return "<FeedShareResponse><PostId>" + std::to_string(postId) + "</PostId></FeedShareResponse>";
}

// Feed shares made while the host holds the first one's answer, so that no
// answer comes before the test lets it: their handles, in order.
std::vector<zvk::RequestHandle<zvk::FeedShareResult>> HeldShares(
    zvk::Platform& platform, int count,
    const std::function<zvk::Callback<zvk::FeedShareResult>(int)>& callback) {
  LayerHost::Get().HoldFirst(ShareAnswer(1), ShareAnswer(2));
  std::vector<zvk::RequestHandle<zvk::FeedShareResult>> handles;
  for (int i = 0; i < count; ++i) handles.push_back(platform.FeedShare({}, callback(i)));
  return handles;
}

// Releases the host and takes the real answers of `count` held requests,
// which no callable waits for any more, out of the way.
void ReleaseAndPoll(zvk::Platform& platform, std::size_t count) {
  LayerHost::Get().Release();
  std::size_t polled = 0;
  EXPECT_TRUE(RunUntil(platform, [&] {
    while (platform.PopAnswer()) ++polled;
    return polled >= count;
  }));
}

TEST(PlatformCallbacksTest, EachCallableRunsOnceOnTheCallersThreadInTheOrderTheAnswersArrive) {
  DrainLibraryQueue();
  zvk::Platform platform;
  struct Call {
    zvk::RequestId answered = 0;
    std::thread::id thread;
  };
  std::vector<Call> calls;
  const auto handles = HeldShares(platform, 5, [&](int) {
    return [&](const zvk::FeedShareResult& r) {
      calls.push_back({r.requestId, std::this_thread::get_id()});
    };
  });
  // The answers arrive in another order than the requests were made.
  const std::vector<std::size_t> arrival = {3, 0, 4, 1, 2};
  std::vector<zvk::RequestId> expected;
  for (const std::size_t i : arrival) {
    PushAnswer(zvk::MessageType::FeedShare, ShareAnswer(static_cast<int>(i)), handles[i].id());
    expected.push_back(handles[i].id());
  }
  EXPECT_EQ(platform.RunCallbacks(), 5u);
  std::vector<zvk::RequestId> order;
  for (const Call& call : calls) {
    order.push_back(call.answered);
    EXPECT_EQ(call.thread, std::this_thread::get_id());
  }
  EXPECT_EQ(order, expected);
  // The host's own answers come later: no callable waits for them, so they
  // are polled, and no callable runs twice.
  ReleaseAndPoll(platform, 5);
  EXPECT_EQ(platform.RunCallbacks(), 0u);
  EXPECT_EQ(calls.size(), 5u);
}

TEST(PlatformCallbacksTest, ACancelledRequestsCallableIsNeverCalledAndIsFreedAtOnce) {
  DrainLibraryQueue();
  zvk::Platform platform;
  auto alive = std::make_shared<int>(0);
  int called = 0;
  const auto handles = HeldShares(
      platform, 2, [&](int) { return [&, alive](const zvk::FeedShareResult&) { ++called; }; });
  EXPECT_EQ(alive.use_count(), 3);
  EXPECT_TRUE(platform.Cancel(handles[0]));
  EXPECT_FALSE(platform.Cancel(handles[0])) << "cancelled already";
  EXPECT_EQ(alive.use_count(), 2) << "the cancelled callable is destroyed by Cancel";
  LayerHost::Get().Release();
  ASSERT_TRUE(RunUntil(platform, [&] { return called == 1; }));
  EXPECT_FALSE(platform.Cancel(handles[1])) << "answered already";
  EXPECT_FALSE(platform.PopAnswer().has_value()) << "a cancelled request's answer is freed";
  EXPECT_EQ(called, 1);
  EXPECT_EQ(alive.use_count(), 1);
}

TEST(PlatformCallbacksTest, AnswersWithoutACallableArePolledInOrderAndTheOthersStillCallBack) {
  DrainLibraryQueue();
  zvk::Platform platform;
  LayerHost::Get().SetScript([](const std::string& request) {
    if (request.find("<PayPremiumRequest>") == 0) {
      return LayerHost::Step{LayerHost::Reply::kAnswer,
                             "<PayPremiumResponse><Status>ok</Status></PayPremiumResponse>"};
    }
    return LayerHost::Step{LayerHost::Reply::kAnswer, ShareAnswer(7)};
  });
  const auto first = platform.FeedShare({});
  bool premium = false;
  platform.PayPremium([&](const zvk::PurchaseResult&) { premium = true; });
  const auto second = platform.FeedShare({});
  // Without a callable, through the C exports too.
  const zvk::RequestId third =
      zvk_FeedShare(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(WaitForQueued(4));
  std::vector<zvk::RequestId> polled;
  while (std::optional<zvk::Answer> answer = platform.PopAnswer()) {
    EXPECT_EQ(zvk::TypeOf(*answer), zvk::MessageType::FeedShare);
    EXPECT_EQ(std::get<zvk::FeedShareResult>(*answer).postId, 7u);
    polled.push_back(zvk::BaseOf(*answer).requestId);
  }
  std::vector<zvk::RequestId> made = {first.id(), second.id(), third};
  std::sort(polled.begin(), polled.end());
  EXPECT_EQ(polled, made);
  EXPECT_FALSE(premium) << "PopAnswer calls no callable";
  EXPECT_EQ(platform.RunCallbacks(), 1u) << "the answer PopAnswer met waits for RunCallbacks";
  EXPECT_TRUE(premium);
}

// A request whose exchange fails reaches its callable as an error result
// of its kind: the host closes the pipe instead of answering.
TEST(PlatformCallbacksTest, FailedExchangesReachTheirCallablesAsErrorResults) {
  zvk::Platform platform;
  LayerHost::Get().SetScript([](const std::string&) {
    return LayerHost::Step{LayerHost::Reply::kClose, ""};
  });
  std::vector<zvk::Answer> got;
  const auto into = [&got](const auto& result) { got.push_back(result); };
  const std::vector<std::function<zvk::RequestId()>> requests = {
      [&] { return platform.Login(into).id(); }, [&] { return platform.FeedShare({}, into).id(); },
      [&] { return platform.PurchaseIap("gem", into).id(); },
      [&] { return platform.AppRequestWithPreSendCallback({}, into).id(); },
      [&] { return platform.FetchEmberAccessToken(into).id(); }};
  const std::vector<zvk::MessageType> types = {
      zvk::MessageType::AccessToken, zvk::MessageType::FeedShare, zvk::MessageType::Purchase,
      zvk::MessageType::AppRequest, zvk::MessageType::EmberAccessToken};
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const zvk::RequestId id = requests[i]();
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(RunUntil(platform, [&] { return got.size() == i + 1; })) << i;
    const zvk::ResultBase& failure = zvk::BaseOf(got[i]);
    EXPECT_EQ(zvk::TypeOf(got[i]), types[i]);
    EXPECT_EQ(failure.requestId, id);
    EXPECT_TRUE(failure.failed());
    EXPECT_FALSE(failure.cancelled);
    // Closed while the request waited for its answer; a request that comes
    // before the host listens again cannot connect.
    EXPECT_TRUE(failure.errorMessage == "Failed to read the answer from the server." ||
                failure.errorMessage == "Failed to establish communication with the server.")
        << failure.errorMessage;
  }
  EXPECT_FALSE(std::get<zvk::LoginResult>(got[0]).valid());
  EXPECT_TRUE(std::get<zvk::AppRequestResult>(got[3]).to.empty());

  // A request that the library refuses to send answers the same way.
  std::optional<zvk::FeedShareResult> refused;
  zvk::FeedShareParams post;
  post.link = "<b>bold</b>";
  ASSERT_TRUE(platform.FeedShare(post, [&](const zvk::FeedShareResult& r) { refused = r; }));
  ASSERT_TRUE(RunUntil(platform, [&] { return refused.has_value(); }));
  EXPECT_EQ(refused->errorMessage,
            "The request was not sent: one of its texts holds markup that the platform would read "
            "as a tag.");
  EXPECT_TRUE(Reconnected(platform));
}

// Destroying the Platform with requests in flight: their callables are
// destroyed with it and never run; the answers that come later are left
// for polling. An app request's value outlives the Platform and still sends.
TEST(PlatformCallbacksTest, APlatformDestroyedWithRequestsInFlightCallsNothingAfterwards) {
  DrainLibraryQueue();
  auto alive = std::make_shared<int>(0);
  int called = 0;
  std::optional<zvk::AppRequestResult> kept;
  {
    zvk::Platform platform;
    LayerHost::Get().AnswerAll(
        "<AppRequestResponse><To>5</To><HasBeenSent>false</HasBeenSent></AppRequestResponse>");
    platform.AppRequestWithPreSendCallback({}, [&](const zvk::AppRequestResult& r) { kept = r; });
    ASSERT_TRUE(RunUntil(platform, [&] { return kept.has_value(); }));
    HeldShares(platform, 3,
               [&](int) { return [&, alive](const zvk::FeedShareResult&) { ++called; }; });
    EXPECT_EQ(alive.use_count(), 4);
  }
  EXPECT_EQ(alive.use_count(), 1) << "the callables went with the Platform";
  LayerHost::Get().Release();
  ASSERT_TRUE(WaitForQueued(3));
  LayerHost::Get().AnswerAll("<AppRequestSendResponse></AppRequestSendResponse>");
  ASSERT_TRUE(kept->Send([&, alive](const zvk::AppRequestResult&) { ++called; }));
  EXPECT_EQ(alive.use_count(), 1) << "no Platform keeps the send's callable";
  ASSERT_TRUE(WaitForQueued(4));

  zvk::Platform later;
  EXPECT_EQ(later.RunCallbacks(), 0u);
  std::vector<zvk::MessageType> polled;
  while (std::optional<zvk::Answer> answer = later.PopAnswer())
    polled.push_back(zvk::TypeOf(*answer));
  EXPECT_EQ(polled, (std::vector<zvk::MessageType>{
                        zvk::MessageType::FeedShare, zvk::MessageType::FeedShare,
                        zvk::MessageType::FeedShare, zvk::MessageType::AppRequest}));
  EXPECT_EQ(called, 0);
}

TEST(PlatformCallbacksTest, WhatACallableThrowsIsReportedOrRethrownAsTheGameAsks) {
  DrainLibraryQueue();
  zvk::Platform platform;
  std::vector<std::string> reported;
  platform.SetCallbackExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& caught) {
      reported.push_back(caught.what());
    }
  });
  std::vector<int> called;
  const auto handles = HeldShares(platform, 4, [&](int i) {
    return [&called, i](const zvk::FeedShareResult&) {
      called.push_back(i);
      if (i % 2 == 0) throw std::runtime_error("callable " + std::to_string(i));
    };
  });
  for (std::size_t i = 0; i < 2; ++i)
    PushAnswer(zvk::MessageType::FeedShare, ShareAnswer(1), handles[i].id());
  EXPECT_EQ(platform.RunCallbacks(), 1u) << "the callable that threw does not count";
  EXPECT_EQ(called, (std::vector<int>{0, 1}));
  EXPECT_EQ(reported, std::vector<std::string>{"callable 0"});

  for (std::size_t i = 2; i < 4; ++i)
    PushAnswer(zvk::MessageType::FeedShare, ShareAnswer(1), handles[i].id());
  EXPECT_THROW(platform.RunCallbacks(zvk::CallbackExceptions::Rethrow), std::runtime_error);
  EXPECT_EQ(called, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(platform.RunCallbacks(zvk::CallbackExceptions::Rethrow), 1u) << "the rest comes next";
  EXPECT_EQ(called, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(reported.size(), 1u);
  ReleaseAndPoll(platform, 4);
}

}  // namespace
}  // namespace ZVK::Testing
