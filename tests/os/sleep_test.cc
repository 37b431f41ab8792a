// The short sleep of the OS layer.
#include "os/sleep.h"

#include <gtest/gtest.h>

#include <chrono>

namespace ZVK::Os {
namespace {

// Only the lower bound is a promise: the system may wake the thread late.
TEST(SleepTest, LastsAtLeastAsLongAsAsked) {
  for (const std::uint32_t milliseconds : {1u, 20u, 1100u}) {
    const auto start = std::chrono::steady_clock::now();
    SleepMilliseconds(milliseconds);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(milliseconds)) << milliseconds << " ms";
  }
}

TEST(SleepTest, ZeroReturns) { SleepMilliseconds(0); }

}  // namespace
}  // namespace ZVK::Os
