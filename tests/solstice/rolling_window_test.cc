// The rolling window and the kernels it runs, on every code path the
// processor has: the window's key is always that of its bytes, and every
// path's kernels give the portable sums and filter verdicts.
#include "solstice/rolling_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "solstice/key_filter.h"
#include "solstice/scan_kernels.h"
#include "solstice/scan_path.h"
#include "solstice/weak_key.h"
#include "tests/solstice/reference_scanner.h"
#include "tests/solstice/scan_fixture.h"

namespace ZVK::Testing {
namespace {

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

TEST_P(RollingWindowTest, RollsThroughReusedBlocksWithoutLosingBytes) {
  // The scan's pattern: one block of n bytes, refilled with the next n
  // bytes of the data once the window has rolled through it. The window
  // borrows the block's bytes and must give them back before each refill:
  // a window that lies wholly in the block takes the block itself, one
  // that began in an earlier block (a window first filled across two
  // blocks) copies what it borrowed.
  struct Case {
    const char* name;
    std::size_t offset;     // of the window's first byte in the first block
    std::size_t stopEvery;  // the filter holds every such window; 0: none
    bool looksAtEachStop;   // asks for the window's bytes at each stop
  };
  const Bytes data = RandomBytes(9, 41 * 12);
  const std::size_t n = 41;
  for (const Case c :
       {Case{"aligned, no stop", 0, 0, false}, Case{"aligned, stops", 0, 5, false},
        Case{"aligned, every window", 0, 1, false}, Case{"aligned, bytes looked at", 0, 5, true},
        Case{"across blocks, no stop", 17, 0, false}, Case{"across blocks, stops", 17, 3, false},
        Case{"across blocks, bytes looked at", 17, 3, true}}) {
    std::vector<std::uint64_t> held;
    for (std::size_t at = 1; c.stopEvery > 0 && at + n <= data.size(); at += c.stopEvery) {
      held.push_back(ReferenceWeakKey(Bytes(data.begin() + at, data.begin() + at + n)));
    }
    Platform::KeyFilter filter;
    filter.Rebuild(held, held.size());
    Platform::RollingWindow window;
    ASSERT_TRUE(window.Allocate(n, GetParam()));
    auto block = std::make_unique<std::uint8_t[]>(n);
    std::size_t swaps = 0;
    std::size_t next = 0;  // the data offset of the block's next contents
    const auto refill = [&] {
      const std::uint8_t* before = block.get();
      window.ReturnBorrowed(&block);
      if (block.get() != before) ++swaps;
      std::copy(data.begin() + next, data.begin() + next + n, block.get());
      next += n;
    };
    const auto windowBytes = [&] {
      const auto pieces = window.pieces();
      Bytes seen(pieces.first, pieces.first + pieces.firstSize);
      seen.insert(seen.end(), pieces.second, pieces.second + pieces.secondSize);
      return seen;
    };
    refill();
    std::size_t done = 0;  // bytes of the block in the window
    if (c.offset == 0) {
      window.AdoptFull(&block);
      done = n;
    } else {
      window.Append(block.get() + c.offset, n - c.offset);
      refill();
      window.Append(block.get(), c.offset);
      done = c.offset;
    }
    std::size_t first = c.offset;
    while (next + n <= data.size()) {
      while (done < n) {
        bool stopped = false;
        const std::size_t rolled = window.RollUntil(block.get() + done, n - done, filter, &stopped);
        done += rolled;
        first += rolled;
        const Bytes expected(data.begin() + first, data.begin() + first + n);
        ASSERT_EQ(window.weakKey(), ReferenceWeakKey(expected)) << c.name << " at " << first;
        if (c.looksAtEachStop) {
          ASSERT_EQ(windowBytes(), expected) << c.name << " at " << first;
        }
      }
      refill();
      done = 0;
    }
    // The last refill overwrote the block: the window holds its own bytes.
    EXPECT_EQ(windowBytes(), Bytes(data.begin() + first, data.begin() + first + n)) << c.name;
    // Whole blocks rolled without a look at the bytes are swapped, not
    // copied.
    if (!c.looksAtEachStop) {
      EXPECT_GT(swaps, 0u) << c.name;
    }
  }
}

TEST_P(RollingWindowTest, KernelsGiveThePortableSumsAndVerdicts) {
  // Lengths around the SIMD widths (8, 16, 32) and their remainders.
  const Platform::ScanKernels& kernels = Platform::KernelsFor(GetParam());
  const Bytes data = RandomBytes(17, 300 + Platform::KeyFilter::kMaxBatch);
  for (const std::size_t count : {0u, 1u, 7u, 15u, 16u, 31u, 33u, 100u, 255u, 256u}) {
    std::uint32_t plain = 1, indexed = 2, portablePlain = 3, portableIndexed = 4;
    kernels.weightedSums(data.data(), count, &plain, &indexed);
    Platform::kPortableKernels.weightedSums(data.data(), count, &portablePlain, &portableIndexed);
    EXPECT_EQ(plain, portablePlain) << count;
    EXPECT_EQ(indexed, portableIndexed) << count;
    // Rolling a window of 300 bytes `count` steps at once gives the sums of
    // rolling it step by step.
    std::uint32_t a = 0, b = 0;
    Platform::Append(kernels, data.data(), 300, &a, &b);
    std::uint32_t stepA = a, stepB = b;
    for (std::size_t t = 0; t < count; ++t) {
      const std::uint32_t x = data[t];
      stepA += data[300 + t] - x;
      stepB += stepA - 300 * x;
    }
    Platform::Roll(kernels, data.data(), data.data() + 300, count, 300, &a, &b);
    EXPECT_EQ(a, stepA) << count;
    EXPECT_EQ(b, stepB) << count;
  }
  // A filter that holds about one key in five of the windows rolled over.
  std::vector<std::uint64_t> keys;
  for (std::size_t at = 0; at + 300 < data.size(); at += 5) {
    keys.push_back(ReferenceWeakKey(Bytes(data.begin() + at, data.begin() + at + 300)));
  }
  // Sized for its keys (two words per key), and for 2^20 keys (one word
  // per key, most of them empty).
  for (const std::size_t sizedFor : {keys.size(), std::size_t{1} << 20}) {
    Platform::KeyFilter filter;
    filter.Rebuild(keys, sizedFor);
    std::uint32_t startA = 0, startB = 0;  // the window data[0, 300)
    Platform::Append(Platform::kPortableKernels, data.data(), 300, &startA, &startB);
    constexpr std::size_t kMax = Platform::KeyFilter::kMaxBatch;
    for (const std::size_t count :
         {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{13}, std::size_t{16},
          std::size_t{17}, std::size_t{64}, std::size_t{255}, std::size_t{256}, kMax - 1, kMax}) {
      std::uint16_t possible[2][kMax];
      std::size_t found[2];
      const Platform::ScanKernels* sets[2] = {&kernels, &Platform::kPortableKernels};
      for (int i = 0; i < 2; ++i) {
        Platform::RollJob job{data.data(), data.data() + 300, count, 300, startA,
                              startB,      possible[i]};
        found[i] = sets[i]->rollAndProbe(job, filter.view());
        // The sums after the last step are those of the window at count.
        EXPECT_EQ(Platform::ComposeWeakKey(job.endA, job.endB),
                  ReferenceWeakKey(Bytes(data.begin() + count, data.begin() + count + 300)))
            << count;
      }
      ASSERT_EQ(found[0], found[1]) << count;
      // Step t rolls to the window at t + 1; every fifth one is held, and
      // the filter has no false negatives.
      std::vector<std::uint16_t> held;
      for (std::size_t t = 0; t < count; ++t) {
        if ((t + 1) % 5 == 0) held.push_back(static_cast<std::uint16_t>(t));
      }
      const std::vector<std::uint16_t> reported(possible[1], possible[1] + found[1]);
      EXPECT_TRUE(std::includes(reported.begin(), reported.end(), held.begin(), held.end()))
          << count;
      for (std::size_t t = 0; t < found[1]; ++t) ASSERT_EQ(possible[0][t], possible[1][t]) << count;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, RollingWindowTest, ::testing::ValuesIn(Platform::kAllScanPaths),
                         [](const auto& info) { return Platform::ScanPathName(info.param); });

}  // namespace
}  // namespace ZVK::Testing
