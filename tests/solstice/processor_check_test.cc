// The SSE4.2 check against processors of our choosing, and the real one.
#include "solstice/processor_check.h"

#include <gtest/gtest.h>

#include "solstice/scan_path.h"
#include "solstice/solstice_native.h"

namespace ZVK::Testing {
namespace {

// The fields and functions are static because the checks take the bare addresses of Query and
// ReadXcr0, with no object to carry state. Values therefore outlive a test, and each case has to
// write the fields it depends on before it calls the check.
struct FakeProcessor {
  static std::uint32_t highestLeaf;
  static std::uint32_t leaf1Ecx;
  static std::uint32_t leaf1Edx;
  static std::uint32_t leaf7Ebx;
  static std::uint64_t xcr0;
  static int leaf1Queries;
  static int xcr0Reads;
  static std::uint64_t ReadXcr0() {
    ++xcr0Reads;
    return xcr0;
  }
  // A leaf other than 0, 1 and 7 gets the registers as CpuidRegisters constructs them. Leaf 7
  // answers even when highestLeaf is lower, so a check that skips the range test picks up its bits
  // and fails its case.
  static Platform::CpuidRegisters Query(std::uint32_t leaf, std::uint32_t subleaf) {
    EXPECT_EQ(subleaf, 0u);
    Platform::CpuidRegisters r;
    if (leaf == 0) {
      r.eax = highestLeaf;
    } else if (leaf == 1) {
      ++leaf1Queries;
      r.ecx = leaf1Ecx;
      r.edx = leaf1Edx;
    } else if (leaf == 7) {
      r.ebx = leaf7Ebx;
    }
    return r;
  }
};
std::uint32_t FakeProcessor::highestLeaf = 0;
std::uint32_t FakeProcessor::leaf1Ecx = 0;
std::uint32_t FakeProcessor::leaf1Edx = 0xFFFFFFFF;
std::uint32_t FakeProcessor::leaf7Ebx = 0;
std::uint64_t FakeProcessor::xcr0 = 0;
int FakeProcessor::leaf1Queries = 0;
int FakeProcessor::xcr0Reads = 0;

// Where leaf 1 must not be used, ECX is all ones, so a check that reads it anyway answers true and
// fails. The last case sets every bit except 20, which catches a check that tests a neighbouring
// bit.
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
    // The counter adds up across calls, so it starts again at zero for each case. The comparison
    // below then demands exactly one query of leaf 1, or none.
    FakeProcessor::leaf1Queries = 0;
    EXPECT_EQ(Platform::ReportsSse42(&FakeProcessor::Query), c.expected) << c.highestLeaf;
    EXPECT_EQ(FakeProcessor::leaf1Queries, c.leaf1Queries) << c.highestLeaf;
  }
}

TEST(ScanPathTest, ChoosesAvx2OnlyWhenTheProcessorHasItAndTheOsSavesItsRegisters) {
  using Platform::ScanPath;
  // SSE2 is reported in leaf 1 EDX, OSXSAVE and AVX in leaf 1 ECX, and AVX2 in leaf 7 EBX. In
  // XCR0, bit 1 stands for the XMM state and bit 2 for the upper YMM halves, so 6 means both are
  // saved and 2 means XMM only.
  constexpr std::uint32_t kSse2 = 1u << 26, kOsxsave = 1u << 27, kAvx = 1u << 28, kAvx2 = 1u << 5;
  // One row meets every condition for AVX2, and the others withhold something. The row without
  // leaf 7 still offers the AVX2 bit there, so only highestLeaf can rule it out. In the last row
  // XCR0 may not be read although OSXSAVE is set, so the AVX2 bit has to be settled first.
  struct Case {
    const char* what;
    std::uint32_t highestLeaf, ecx, edx, leaf7Ebx;
    std::uint64_t xcr0;
    ScanPath expected;
    bool readsXcr0;
  } cases[] = {
      {"no leaf 1", 0, ~0u, ~0u, ~0u, 6, ScanPath::kPortable, false},
      {"no SSE2", 7, kOsxsave | kAvx, ~kSse2, kAvx2, 6, ScanPath::kPortable, false},
      {"SSE2, no leaf 7", 1, kOsxsave | kAvx, kSse2, kAvx2, 6, ScanPath::kSse2, false},
      {"AVX2 and the OS saves YMM", 7, kOsxsave | kAvx, kSse2, kAvx2, 6, ScanPath::kAvx2, true},
      {"AVX2, OS saves only XMM", 7, kOsxsave | kAvx, kSse2, kAvx2, 2, ScanPath::kSse2, true},
      {"AVX2 without OSXSAVE", 7, kAvx, kSse2, kAvx2, 6, ScanPath::kSse2, false},
      {"AVX without AVX2", 7, kOsxsave | kAvx, kSse2, ~kAvx2, 6, ScanPath::kSse2, false},
  };
  for (const Case& c : cases) {
    FakeProcessor::highestLeaf = c.highestLeaf;
    FakeProcessor::leaf1Ecx = c.ecx;
    FakeProcessor::leaf1Edx = c.edx;
    FakeProcessor::leaf7Ebx = c.leaf7Ebx;
    FakeProcessor::xcr0 = c.xcr0;
    FakeProcessor::xcr0Reads = 0;
    EXPECT_EQ(Platform::ChooseScanPath(&FakeProcessor::Query, &FakeProcessor::ReadXcr0), c.expected)
        << c.what;
    // XGETBV faults unless OSXSAVE is set, so it must not run then.
    EXPECT_EQ(FakeProcessor::xcr0Reads > 0, c.readsXcr0) << c.what;
  }
  // The last case leaves only the SSE2 bit in EDX. The initial value goes back because the SSE4.2
  // test does not set this field itself.
  FakeProcessor::leaf1Edx = 0xFFFFFFFF;
}

// The result is the slower of the named path and the processor's best: "sse2" on an AVX2 processor
// gives kSse2, while "avx2" on an SSE2 one stays at kSse2. Names match in either case but only as
// a whole, so a trailing space makes the value count as unset.
TEST(ScanPathTest, TheVariableCapsThePathAtTheFastestTheProcessorHas) {
  using Platform::ScanPath;
  constexpr ScanPath kPortable = ScanPath::kPortable, kSse2 = ScanPath::kSse2,
                     kAvx2 = ScanPath::kAvx2;
  struct Case {
    const char* value;  // null: unset
    ScanPath best;
    ScanPath expected;
  } cases[] = {
      {nullptr, kAvx2, kAvx2},
      {nullptr, kPortable, kPortable},
      {"portable", kAvx2, kPortable},
      {"portable", kPortable, kPortable},
      {"sse2", kAvx2, kSse2},
      {"sse2", kSse2, kSse2},
      {"avx2", kAvx2, kAvx2},
      {"SSE2", kAvx2, kSse2},
      {"Portable", kSse2, kPortable},
      // A path the processor lacks: its fastest one, below the named.
      {"sse2", kPortable, kPortable},
      {"avx2", kSse2, kSse2},
      {"avx2", kPortable, kPortable},
      // No path's name: as if unset.
      {"", kAvx2, kAvx2},
      {"neon", kSse2, kSse2},
      {"sse", kAvx2, kAvx2},
      {"sse22", kAvx2, kAvx2},
      {"sse2 ", kAvx2, kAvx2},
      {" portable", kAvx2, kAvx2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Platform::CapScanPath(c.value, c.best), c.expected)
        << (c.value ? c.value : "unset") << " on " << Platform::ScanPathName(c.best);
  }
}

TEST(ScanPathTest, RealProcessorAgreesWithTheCompilersView) {
  __builtin_cpu_init();
  // AVX2 is asked about first because a processor that has it also has SSE2, and the other order
  // would never expect kAvx2.
  const Platform::ScanPath expected = __builtin_cpu_supports("avx2") ? Platform::ScanPath::kAvx2
                                      : __builtin_cpu_supports("sse2")
                                          ? Platform::ScanPath::kSse2
                                          : Platform::ScanPath::kPortable;
  EXPECT_EQ(Platform::ChooseScanPath(&Platform::QueryCpuid, &Platform::ReadXcr0), expected);
}

TEST(ProcessorCheckTest, RealProcessorAgreesWithTheCompilersView) {
  __builtin_cpu_init();
  // The builtin returns some nonzero int for yes, not necessarily 1, so it is turned into a bool
  // before the comparison.
  EXPECT_EQ(Platform::ReportsSse42(&Platform::QueryCpuid), __builtin_cpu_supports("sse4.2") != 0);
}

}  // namespace
}  // namespace ZVK::Testing
