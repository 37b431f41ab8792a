// Win32 backend of CPUID: the __cpuidex intrinsic.
#include "os/cpuid.h"

#include <intrin.h>

namespace ZVK::Os {

// Runs CPUID for one leaf and subleaf. The intrinsic fills its array in the order EAX, EBX, ECX,
// EDX, and the casts keep the bits unchanged.
CpuidRegisters QueryCpuid(std::uint32_t leaf, std::uint32_t subleaf) {
  int values[4] = {};
  __cpuidex(values, static_cast<int>(leaf), static_cast<int>(subleaf));
  CpuidRegisters r;
  r.eax = static_cast<std::uint32_t>(values[0]);
  r.ebx = static_cast<std::uint32_t>(values[1]);
  r.ecx = static_cast<std::uint32_t>(values[2]);
  r.edx = static_cast<std::uint32_t>(values[3]);
  return r;
}

}  // namespace ZVK::Os
