// The weak key: its definition and the incremental forms that the scan uses.
#include "solstice/weak_key.h"

#include <gtest/gtest.h>

#include "solstice/rolling_window.h"
#include "solstice/window_sums.h"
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

TEST(RollingWindowTest, KeyIsAlwaysThatOfTheWindowsBytes) {
  // Append, roll and shrink, with the ring wrapping, against the key of the
  // same bytes computed from scratch.
  const Bytes data = RandomBytes(8, 400);
  const std::size_t n = 37;
  Platform::RollingWindow window;
  ASSERT_TRUE(window.Allocate(n));
  window.Append(data.data(), 20);
  window.Append(data.data() + 20, n - 20);
  std::size_t first = 0;
  const auto expectWindow = [&](const char* step) {
    const Bytes bytes(data.begin() + first, data.begin() + first + window.size());
    ASSERT_EQ(window.weakKey(), ReferenceWeakKey(bytes)) << step << " at " << first;
    const auto pieces = window.pieces();
    Bytes fromRing(pieces.first, pieces.first + pieces.firstSize);
    fromRing.insert(fromRing.end(), pieces.second, pieces.second + pieces.secondSize);
    ASSERT_EQ(fromRing, bytes) << step << " at " << first;
  };
  expectWindow("append");
  // A filter holding the keys of every seventh window stops the rolls there
  // (and at its rare false positives), so runs of many lengths occur.
  std::vector<std::uint64_t> stops;
  for (std::size_t at = 1; at + n <= data.size(); at += 7) {
    stops.push_back(ReferenceWeakKey(Bytes(data.begin() + at, data.begin() + at + n)));
  }
  Platform::KeyFilter filter;
  filter.Rebuild(stops, stops.size());
  std::size_t next = n;
  std::size_t rolls = 0;
  while (next < data.size()) {
    bool stopped = false;
    const std::size_t rolled =
        window.RollUntil(data.data() + next, data.size() - next, filter, &stopped);
    ++rolls;
    next += rolled;
    first += rolled;
    expectWindow("roll");
  }
  EXPECT_GE(rolls, stops.size());
  while (window.size() > 0) {
    window.Shrink();
    ++first;
    expectWindow("shrink");
  }
  EXPECT_EQ(window.weakKey(), 0u);
}

}  // namespace
}  // namespace ZVK::Testing
