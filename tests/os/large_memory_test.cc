// Large blocks: zeroed, writable over their whole size, on both sides of
// the size from which they come from virtual memory.
#include "os/large_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "os/common/large_memory_threshold.h"

namespace ZVK::Testing {
namespace {

TEST(LargeMemoryTest, BlocksAreZeroedAndWholeOnBothSidesOfTheThreshold) {
  for (const std::size_t bytes :
       {std::size_t{1}, std::size_t{256}, Os::kLargeBlockThreshold - 8, Os::kLargeBlockThreshold,
        Os::kLargeBlockThreshold + 4096 + 8, 3 * Os::kLargeBlockThreshold}) {
    auto* block = static_cast<std::uint8_t*>(Os::AllocateLarge(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << bytes;
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < bytes; ++i) nonZero += block[i] != 0 ? 1 : 0;
    EXPECT_EQ(nonZero, 0u) << bytes;
    block[0] = 1;
    block[bytes - 1] = 2;  // the last byte is there
    Os::FreeLarge(block, bytes);
  }
  EXPECT_EQ(Os::AllocateLarge(0), nullptr);
  Os::FreeLarge(nullptr, 100);  // ignored
}

TEST(LargeMemoryTest, FailedAllocationKeepsTheOldContents) {
  Os::LargeBlock<std::uint32_t> block;
  EXPECT_EQ(block.data(), nullptr);
  ASSERT_TRUE(block.Allocate(Os::kLargeBlockThreshold / 4 + 1));
  block.data()[7] = 42;
  // Beyond the address space and zero: refused, and the block is unchanged.
  EXPECT_FALSE(block.Allocate(static_cast<std::size_t>(-1) / 2));
  EXPECT_FALSE(block.Allocate(0));
  EXPECT_EQ(block.size(), Os::kLargeBlockThreshold / 4 + 1);
  EXPECT_EQ(block.data()[7], 42u);
  ASSERT_TRUE(block.Allocate(10));
  EXPECT_EQ(block.size(), 10u);
  EXPECT_EQ(block.data()[7], 0u);
}

}  // namespace
}  // namespace ZVK::Testing
