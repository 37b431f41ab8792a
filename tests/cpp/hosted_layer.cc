/*
 * Runs a platform host inside the test process and connects the library's context to it, so that
 * the C++ layer can be tested against scripted answers. A server thread accepts the game, records
 * each request, asks the current script for a step, and then answers, holds the answer back or
 * disconnects. Tests set a script first, issue their calls, and pump callbacks with RunUntil until
 * a condition holds. One mutex guards the script, the recorded requests and the two flags that
 * release a held answer.
 */
#include "tests/cpp/hosted_layer.h"

#include <chrono>
#include <optional>
#include <utility>

#include "client/context/context.h"
#include "client/requests/message_queue.h"
#include "client/results/message.h"
#include "client/transport/named_pipe_connection.h"

namespace ZVK::Testing {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);

LayerHost& LayerHost::Get() {
  // googletest takes ownership of a registered environment and deletes it, so nothing here does.
  // The static makes the registration happen once.
  static LayerHost* instance =
      static_cast<LayerHost*>(::testing::AddGlobalTestEnvironment(new LayerHost));
  return *instance;
}

void LayerHost::SetUp() {
  host_ = std::make_unique<Host::PlatformHost>(Host::UniquePipeName("cpp-layer"));
  thread_ = std::thread([this] { Serve(); });
  Platform::Context::Initialize(1234, host_->pipeName());
  ASSERT_TRUE(Platform::Context::Get().pipeConnection().Connect());
}

void LayerHost::TearDown() {
  {
    // The flag has to be set before Stop: the server thread reads it once its wait fails, and
    // would otherwise take the failure for a refused peer and wait again.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  host_->Stop();
  thread_.join();
}

void LayerHost::SetScript(Script script) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_ = std::move(script);
  requests_.clear();
  open_ = false;
}

void LayerHost::AnswerAll(const std::string& answer) {
  SetScript([answer](const std::string&) { return Step{Reply::kAnswer, answer}; });
}

void LayerHost::HoldFirst(const std::string& first, const std::string& rest) {
  // Shared because the lambda's own captures are const and a copied script has to see the same
  // flag.
  auto held = std::make_shared<bool>(false);
  SetScript([=](const std::string&) {
    if (*held) return Step{Reply::kAnswer, rest};
    *held = true;
    return Step{Reply::kHold, first};
  });
}

void LayerHost::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
  }
  released_.notify_all();
}

std::vector<std::string> LayerHost::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LayerHost::Serve() {
  for (;;) {
    if (!host_->WaitForGame(-1)) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      continue;  // a refused peer
    }
    while (std::optional<std::string> request = host_->ReadRequest(-1)) {
      Step step{Reply::kAnswer, "<Ok></Ok>"};
      {
        std::unique_lock<std::mutex> lock(mutex_);
        requests_.push_back(*request);
        // The script runs with the mutex held, so it must not call SetScript, Release or Requests,
        // which lock the same mutex.
        if (script_) step = script_(*request);
        if (step.reply == Reply::kHold) {
          // Waiting gives up the lock, which lets Release and TearDown set their flags. Once
          // released, later holds pass straight through until SetScript closes the gate again.
          released_.wait(lock, [this] { return open_ || stopping_; });
        }
      }
      if (step.reply == Reply::kClose) break;
      host_->Answer(step.answer);
    }
    host_->DisconnectGame();
  }
}

bool RunUntil(zvk::Platform& platform, const std::function<bool()>& done) {
  const auto deadline = Clock::now() + kPatience;
  for (;;) {
    platform.RunCallbacks();
    if (done()) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool WaitForQueued(std::size_t count) {
  const auto deadline = Clock::now() + kPatience;
  // Callbacks are not pumped here, so the messages stay in the queue to be counted.
  while (Platform::Context::Get().messageQueue().Size() < count) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void DrainLibraryQueue() {
  while (Platform::Context::Get().messageQueue().Size() > 0) zvk_FreeMessage(zvk_PopMessage());
}

void PushAnswer(zvk::MessageType type, const std::string& answer, zvk::RequestId requestId) {
  Platform::Context::Get().messageQueue().Push(
      Platform::CreateResultMessage(static_cast<std::int32_t>(type), answer.c_str(), requestId));
}

bool Reconnected(zvk::Platform& platform) {
  // This replaces the test's script and clears the recorded requests. A failed answer is followed
  // by a new request after 10 ms, until one succeeds or time runs out.
  LayerHost::Get().AnswerAll("<FeedShareResponse><PostId>1</PostId></FeedShareResponse>");
  const auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    std::optional<bool> answered;
    platform.FeedShare({}, [&](const zvk::FeedShareResult& r) { answered = !r.failed(); });
    if (!RunUntil(platform, [&] { return answered.has_value(); })) return false;
    if (*answered) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace ZVK::Testing
