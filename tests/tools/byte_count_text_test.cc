// Byte counts from a command line: the suffixes, the bounds, the refusals.
#include "tools/common/byte_count_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ZVK::Tools {
namespace {

// Drives ParseByteCount with a table of texts under a bound of 2^30, then with a wider bound that
// the caller picks. A zero in the table marks a refusal, which is unambiguous because zero is
// itself a refused count.
TEST(ByteCountTextTest, ReadsCountsAndRefusesTheRest) {
  constexpr std::uint64_t kMost = 1u << 30;
  const struct {
    std::string text;
    std::uint64_t count;  // 0: refused
  } cases[] = {
      {"1", 1},
      {"65536", 65536},
      {"64k", 64u << 10},
      {"64K", 64u << 10},
      {"4m", 4u << 20},
      {"1024M", kMost},  // the bound itself
      {"1073741824", kMost},
      {"1073741825", 0},
      {"1025m", 0},
      {"99999999999999999999999k", 0},  // would overflow as digits
      {"0", 0},
      {"0k", 0},
      {"", 0},
      {"k", 0},
      {"-1", 0},
      {"+1", 0},
      {" 1", 0},
      {"1 ", 0},
      {"1kb", 0},
      {"1g", 0},
      {"1.5m", 0},
  };
  for (const auto& c : cases) {
    // No case expects 7, so an output still at 7 proves that a refusal wrote nothing.
    std::uint64_t count = 7;
    EXPECT_EQ(ParseByteCount(c.text, kMost, &count), c.count != 0) << '"' << c.text << '"';
    EXPECT_EQ(count, c.count != 0 ? c.count : 7) << '"' << c.text << '"';
  }
}

TEST(ByteCountTextTest, TheBoundIsTheCallers) {
  std::uint64_t count = 0;
  EXPECT_TRUE(ParseByteCount("4294967295", 0xFFFFFFFFull, &count));
  EXPECT_EQ(count, 0xFFFFFFFFull);
  // The digits alone pass the bound; times 2^10 they are one past it.
  EXPECT_FALSE(ParseByteCount("4194304k", 0xFFFFFFFFull, &count));  // 2^32
}

}  // namespace
}  // namespace ZVK::Tools
