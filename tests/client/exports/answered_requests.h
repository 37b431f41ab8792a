// Requests sent through the exports to the hosted library (hosted_library.h),
// and the documents and messages they lead to.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "client/context/context.h"
#include "client/requests/message_queue.h"
#include "client/results/message.h"
#include "client/zvk_platform.h"
#include "tests/client/hosted_library.h"

namespace ZVK::Testing {

inline bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits for the answers to `count` requests to be queued, null entries too.
inline bool WaitForQueued(size_t count) {
  return WaitUntil([&] { return Platform::Context::Get().messageQueue().Size() >= count; });
}

inline std::unique_ptr<zvkMessage> NextMessage() {
  std::unique_ptr<zvkMessage> message;
  WaitUntil([&] { return (message.reset(zvk_PopMessage()), message != nullptr); });
  return message;
}

// The document the host received for the request made by `call`.
template <typename Call>
std::string DocumentOf(Call&& call) {
  HostedLibrary::Get().Answer("<Ok></Ok>");
  const size_t before = Platform::Context::Get().messageQueue().Size();
  EXPECT_NE(call(), 0u);
  EXPECT_TRUE(WaitForQueued(before + 1));
  while (Platform::Context::Get().messageQueue().Size() > 0) zvk_FreeMessage(zvk_PopMessage());
  const auto requests = HostedLibrary::Get().Requests();
  return requests.size() == 1 ? requests[0] : "<" + std::to_string(requests.size()) + " requests>";
}

// Text through a record accessor: asks for the length first, then reads.
template <typename Get>
std::string TextOf(Get&& get) {
  const size_t length = get(nullptr, 0);
  std::string text(length + 1, '\0');
  EXPECT_EQ(get(text.data(), text.size()), length);
  text.resize(length);
  return text;
}

// Sends a request whose answer is `answer` and returns its message.
template <typename Call>
std::unique_ptr<zvkMessage> Answered(const std::string& answer, Call&& call) {
  HostedLibrary::Get().Answer(answer);
  EXPECT_NE(call(), 0u);
  return NextMessage();
}

}  // namespace ZVK::Testing
