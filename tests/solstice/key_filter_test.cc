// The key filter in front of the chunk table: no key added is ever
// refused, and few others pass.
#include "solstice/key_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace ZVK::Testing {
namespace {

TEST(KeyFilterTest, HoldsEveryKeyAddedAndFewOthers) {
  // Keys of random windows and keys that differ from a held one only above
  // bit 15 of A or B (they share its word and bits, so they pass). Up to
  // 2^19 keys the filter has two words per key and lets about 0.05 % of
  // other keys through; beyond, one word per key and about 0.2 %. A filter
  // whose words or bits collide passes many times that.
  struct Case {
    std::size_t keys;
    double maxPassing;  // share of other keys
  };
  std::mt19937_64 random(23);
  for (const Case c : {Case{1, 0.002}, Case{100, 0.002}, Case{5'000, 0.002}, Case{70'000, 0.002},
                       Case{600'000, 0.005}}) {
    std::vector<std::uint64_t> keys(c.keys);
    for (std::uint64_t& key : keys) key = random() & ((std::uint64_t{1} << 48) - 1);
    Platform::KeyFilter filter;
    ASSERT_TRUE(filter.Rebuild(keys, keys.size()));
    for (const std::uint64_t key : keys) {
      ASSERT_TRUE(filter.MayContain(key)) << c.keys;
      ASSERT_TRUE(filter.MayContain(key ^ (std::uint64_t{0xFF} << 16))) << c.keys;
      ASSERT_TRUE(filter.MayContain(key ^ (std::uint64_t{0xFF} << 40))) << c.keys;
    }
    std::size_t passed = 0;
    constexpr std::size_t kProbes = 200'000;
    for (std::size_t i = 0; i < kProbes; ++i) {
      passed += filter.MayContain(random() & ((std::uint64_t{1} << 48) - 1)) ? 1 : 0;
    }
    EXPECT_LT(static_cast<double>(passed), c.maxPassing * kProbes) << c.keys;
  }
}

}  // namespace
}  // namespace ZVK::Testing
