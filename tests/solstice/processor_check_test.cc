// The SSE4.2 check against processors of our choosing, and the real one.
#include "solstice/processor_check.h"

#include <gtest/gtest.h>

#include "solstice/solstice_native.h"

namespace ZVK::Testing {
namespace {

struct FakeProcessor {
  static std::uint32_t highestLeaf;
  static std::uint32_t leaf1Ecx;
  static int leaf1Queries;
  static Platform::CpuidRegisters Query(std::uint32_t leaf, std::uint32_t subleaf) {
    EXPECT_EQ(subleaf, 0u);
    Platform::CpuidRegisters r;
    if (leaf == 0) {
      r.eax = highestLeaf;
    } else if (leaf == 1) {
      ++leaf1Queries;
      r.ecx = leaf1Ecx;
      r.edx = 0xFFFFFFFF;
    }
    return r;
  }
};
std::uint32_t FakeProcessor::highestLeaf = 0;
std::uint32_t FakeProcessor::leaf1Ecx = 0;
int FakeProcessor::leaf1Queries = 0;

TEST(ProcessorCheckTest, AnswersFromLeafOneBitTwentyWhenLeafOneExists) {
  struct Case {
    std::uint32_t highestLeaf;
    std::uint32_t ecx;
    bool expected;
    int leaf1Queries;
  } cases[] = {
      {0, 0xFFFFFFFF, false, 0},           // no leaf 1: not even asked
      {0x80000000, 0xFFFFFFFF, false, 0},  // negative as a signed number
      {1, 1u << 20, true, 1},
      {0x16, ~(1u << 20), false, 1},
  };
  for (const Case& c : cases) {
    FakeProcessor::highestLeaf = c.highestLeaf;
    FakeProcessor::leaf1Ecx = c.ecx;
    FakeProcessor::leaf1Queries = 0;
    EXPECT_EQ(Platform::ReportsSse42(&FakeProcessor::Query), c.expected) << c.highestLeaf;
    EXPECT_EQ(FakeProcessor::leaf1Queries, c.leaf1Queries) << c.highestLeaf;
  }
}

TEST(ProcessorCheckTest, RealProcessorAgreesWithTheCompilersView) {
  __builtin_cpu_init();
  EXPECT_EQ(Platform::ReportsSse42(&Platform::QueryCpuid), __builtin_cpu_supports("sse4.2") != 0);
}

}  // namespace
}  // namespace ZVK::Testing
