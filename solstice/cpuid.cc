// CPUID through GCC's <cpuid.h>, XGETBV as its one instruction.
#include "solstice/cpuid.h"

#include <cpuid.h>

namespace ZVK::Platform {

CpuidRegisters QueryCpuid(std::uint32_t leaf, std::uint32_t subleaf) {
  CpuidRegisters r;
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

std::uint64_t ReadXcr0() {
  // The instruction by its bytes: older assemblers lack the mnemonic, and
  // the intrinsic would need -mxsave for the whole file.
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace ZVK::Platform
