// Choosing the scan's code path from CPUID and the field switch.
#include "solstice/scan_path.h"

#include <cstdint>
#include <cstdlib>

namespace ZVK::Platform {

// Picks one ScanPath for the process: the CPUID and XCR0 answers give the best path, and the
// environment value can lower it but not raise it. Paths are compared as ints, so the enum must
// stay ordered from least to most demanding. The names returned here are also what the environment
// value is matched against.
const char* ScanPathName(ScanPath path) {
  switch (path) {
    case ScanPath::kPortable:
      return "portable";
    case ScanPath::kSse2:
      return "sse2";
    case ScanPath::kAvx2:
      return "avx2";
  }
  return "unknown";
}

ScanPath ChooseScanPath(CpuidQuery query, Xcr0Query readXcr0) {
  constexpr std::uint32_t kSse2Bit = 1u << 26;     // leaf 1 EDX
  constexpr std::uint32_t kOsxsaveBit = 1u << 27;  // leaf 1 ECX
  constexpr std::uint32_t kAvxBit = 1u << 28;      // leaf 1 ECX
  constexpr std::uint32_t kAvx2Bit = 1u << 5;      // leaf 7 EBX
  constexpr std::uint64_t kXmmAndYmmState = 0x6;   // XCR0 bits 1 and 2
  const std::int32_t highestLeaf = static_cast<std::int32_t>(query(0, 0).eax);
  if (highestLeaf < 1) return ScanPath::kPortable;
  const CpuidRegisters leaf1 = query(1, 0);
  const bool sse2 = (leaf1.edx & kSse2Bit) != 0;
  // The order of the tests matters: leaf 7 is queried only when highestLeaf reaches it, and XCR0
  // is read last, because XGETBV faults without OSXSAVE.
  if (highestLeaf >= 7 && sse2 && (leaf1.ecx & kAvxBit) != 0 && (leaf1.ecx & kOsxsaveBit) != 0 &&
      (query(7, 0).ebx & kAvx2Bit) != 0 && (readXcr0() & kXmmAndYmmState) == kXmmAndYmmState) {
    return ScanPath::kAvx2;
  }
  return sse2 ? ScanPath::kSse2 : ScanPath::kPortable;
}

bool ProcessorSupports(ScanPath path) {
  return static_cast<int>(path) <= static_cast<int>(ChooseScanPath(&QueryCpuid, &ReadXcr0));
}

namespace {

bool SameLetters(const char* text, const char* lowercase) {
  // A shorter text mismatches at its terminator, so nothing past it is read.
  for (; *lowercase != '\0'; ++text, ++lowercase) {
    const char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
    if (c != *lowercase) return false;
  }
  return *text == '\0';
}

}  // namespace

ScanPath CapScanPath(const char* value, ScanPath best) {
  if (value == nullptr) return best;
  for (const ScanPath path : kAllScanPaths) {
    if (SameLetters(value, ScanPathName(path))) {
      // With `best` kSse2 (1), "avx2" ranks 2 and gives kSse2, while "portable" ranks 0 and is
      // taken.
      return static_cast<int>(path) <= static_cast<int>(best) ? path : best;
    }
  }
  return best;
}

ScanPath ProcessScanPath() {
  // Read once: a static's initialisation runs on one thread, the others
  // wait for it.
  static const ScanPath path =
      CapScanPath(std::getenv(kScanPathVariable), ChooseScanPath(&QueryCpuid, &ReadXcr0));
  return path;
}

}  // namespace ZVK::Platform
