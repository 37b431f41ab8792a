// The weak key: its definition and the incremental forms that the scan uses.
#include "solstice/weak_key.h"

#include <gtest/gtest.h>

#include "solstice/rolling_window.h"
#include "solstice/scan_kernels.h"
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

class RollingWindowTest : public ::testing::TestWithParam<Platform::ScanPath> {
 protected:
  void SetUp() override {
    if (!Platform::ProcessorSupports(GetParam())) {
      GTEST_SKIP() << "the processor lacks " << Platform::ScanPathName(GetParam());
    }
  }
};

TEST_P(RollingWindowTest, KeyIsAlwaysThatOfTheWindowsBytes) {
  // Append, roll and shrink, with the ring wrapping, against the key of the
  // same bytes computed from scratch.
  const Bytes data = RandomBytes(8, 400);
  const std::size_t n = 37;
  Platform::RollingWindow window;
  ASSERT_TRUE(window.Allocate(n, GetParam()));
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

TEST_P(RollingWindowTest, KernelsGiveThePortableSumsAndVerdicts) {
  // Lengths around the SIMD widths (4, 8, 16, 32) and their remainders.
  const Platform::ScanKernels& kernels = Platform::KernelsFor(GetParam());
  const Bytes data = RandomBytes(17, 1200);
  for (const std::size_t count : {0u, 1u, 7u, 15u, 16u, 31u, 33u, 100u, 255u, 256u}) {
    std::uint32_t a = 5, b = 7, portableA = 5, portableB = 7;
    kernels.append(data.data(), count, &a, &b);
    Platform::kPortableKernels.append(data.data(), count, &portableA, &portableB);
    EXPECT_EQ(a, portableA) << count;
    EXPECT_EQ(b, portableB) << count;
  }
  // A filter that holds about one key in five of the windows rolled over.
  std::vector<std::uint64_t> keys;
  for (std::size_t at = 0; at + 300 < data.size(); at += 5) {
    keys.push_back(ReferenceWeakKey(Bytes(data.begin() + at, data.begin() + at + 300)));
  }
  Platform::KeyFilter filter;
  filter.Rebuild(keys, keys.size());
  std::uint32_t startA = 0, startB = 0;  // the window data[0, 300)
  Platform::kPortableKernels.append(data.data(), 300, &startA, &startB);
  for (const std::size_t count : {1u, 3u, 8u, 13u, 64u, 255u, 256u}) {
    std::uint32_t sums[2][2][256];
    std::uint16_t possible[2][256];
    std::size_t found[2];
    const Platform::ScanKernels* sets[2] = {&kernels, &Platform::kPortableKernels};
    for (int i = 0; i < 2; ++i) {
      const Platform::RollJob job{data.data(), data.data() + 300, count,      300,        startA,
                                  startB,      sums[i][0],        sums[i][1], possible[i]};
      found[i] = sets[i]->rollAndProbe(job, filter.view());
    }
    ASSERT_EQ(found[0], found[1]) << count;
    // Step t rolls to the window at t + 1; every fifth one is held.
    if (count >= 5) {
      EXPECT_GE(found[1], count / 5) << count;
    }
    for (std::size_t t = 0; t < count; ++t) {
      ASSERT_EQ(sums[0][0][t], sums[1][0][t]) << count << " step " << t;
      ASSERT_EQ(sums[0][1][t], sums[1][1][t]) << count << " step " << t;
    }
    for (std::size_t t = 0; t < found[1]; ++t) ASSERT_EQ(possible[0][t], possible[1][t]) << count;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, RollingWindowTest, ::testing::ValuesIn(Platform::kAllScanPaths),
                         [](const auto& info) { return Platform::ScanPathName(info.param); });

}  // namespace
}  // namespace ZVK::Testing
