// The weak key: its definition, its known values and its wrapping sums.
#include "solstice/weak_key.h"

#include <gtest/gtest.h>

#include "tests/solstice/reference_scanner.h"
#include "tests/solstice/scan_fixture.h"

namespace ZVK::Testing {
namespace {

TEST(WeakKeyTest, KnownValues) {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(Platform::WeakKeyOf(abc, 3), 9'831'448'870u);
  EXPECT_EQ(Platform::WeakKeyOf(abc, 3), 0x24A000126u);
  EXPECT_EQ(Platform::WeakKeyOf(nullptr, 0), 0u);
}

TEST(WeakKeyTest, SumsWrapAndOnlyTheirLow24BitsCount) {
  // 300,000 bytes of 0xFF: A and B overflow 24 bits (B overflows 32 bits).
  const Bytes big(300'000, 0xFF);
  EXPECT_EQ(Platform::WeakKeyOf(big.data(), big.size()), ReferenceWeakKey(big));
  const Bytes random = RandomBytes(5, 200'003);
  EXPECT_EQ(Platform::WeakKeyOf(random.data(), random.size()), ReferenceWeakKey(random));
}

}  // namespace
}  // namespace ZVK::Testing
