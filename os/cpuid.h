// The x86 processor's CPUID instruction.
//
// Thread rule: may be called from any thread; nothing is cached.
#pragma once

#include <cstdint>

namespace ZVK::Os {

struct CpuidRegisters {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
};

// Executes CPUID with `leaf` in EAX and `subleaf` in ECX.
CpuidRegisters QueryCpuid(std::uint32_t leaf, std::uint32_t subleaf);

}  // namespace ZVK::Os
