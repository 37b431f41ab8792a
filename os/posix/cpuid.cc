// POSIX backend of CPUID: the compiler's <cpuid.h>.
#include "os/cpuid.h"

#include <cpuid.h>

namespace ZVK::Os {

CpuidRegisters QueryCpuid(std::uint32_t leaf, std::uint32_t subleaf) {
  CpuidRegisters r;
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

}  // namespace ZVK::Os
