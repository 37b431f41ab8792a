// An answer that the host holds back holds nothing else back: the answers
// read before it are popped while it waits.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client/zvk_platform.h"
#include "tests/client/hosted_library.h"

namespace ZVK::Platform {
namespace {

using Testing::HostedLibrary;

[[maybe_unused]] HostedLibrary& g_library = HostedLibrary::Get();

TEST(HeldAnswerTest, AnswersAlreadyReadArePoppedWhileALaterOneIsHeld) {
  constexpr int kAnswered = 10;
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  int seen = 0;
  // The host answers the first ten at once and holds the eleventh until the
  // test lets it go (as a purchase dialog waits for the player).
  HostedLibrary::Get().SetAnswerer([&](const std::string&) -> std::optional<std::string> {
    std::unique_lock<std::mutex> lock(mutex);
    const int number = ++seen;
    if (number > kAnswered) released.wait(lock, [&] { return release; });
    return "<FeedShareResponse><PostId>" + std::to_string(number) + "</PostId></FeedShareResponse>";
  });
  std::vector<zvkRequestId> ids;
  for (int i = 0; i <= kAnswered; ++i) {
    ids.push_back(zvk_FeedShare("1", "link", nullptr, nullptr, nullptr, nullptr, nullptr));
  }
  // Without the release, the ten answers must arrive: a delivery waiting
  // behind the held exchange would keep them until the 10 s run out.
  std::set<zvkRequestId> popped;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (popped.size() < kAnswered && std::chrono::steady_clock::now() < deadline) {
    if (zvkMessage* message = zvk_PopMessage()) {
      popped.insert(zvk_Message_GetRequestID(message));
      zvk_FreeMessage(message);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  EXPECT_EQ(popped, std::set<zvkRequestId>(ids.begin(), ids.end() - 1));
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  released.notify_all();
  zvkMessage* held = nullptr;
  const auto heldDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (held == nullptr && std::chrono::steady_clock::now() < heldDeadline) {
    held = zvk_PopMessage();
    if (held == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(zvk_Message_GetRequestID(held), ids.back());
  zvk_FreeMessage(held);
}

}  // namespace
}  // namespace ZVK::Platform
