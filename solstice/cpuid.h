// The x86 processor's CPUID instruction and the XGETBV read of the state
// that the operating system saves on a thread switch (XCR0).
//
// Both are processor instructions, not OS services: GCC's <cpuid.h> and one
// line of inline assembly serve the Linux and the mingw-w64 compilers alike.
// Code that decides from CPUID takes a CpuidQuery, so that a test can stand
// in a processor of its choosing.
//
// Thread rule: may be called from any thread; nothing is cached.
#pragma once

#include <cstdint>

namespace ZVK::Platform {

struct CpuidRegisters {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
};

// Executes CPUID with `leaf` in EAX and `subleaf` in ECX.
CpuidRegisters QueryCpuid(std::uint32_t leaf, std::uint32_t subleaf);

// XCR0, the set of register states the OS saves (bit 1 SSE, bit 2 AVX).
// REQUIRES: CPUID leaf 1 reports OSXSAVE (ECX bit 27); XGETBV faults
// otherwise.
std::uint64_t ReadXcr0();

using CpuidQuery = CpuidRegisters (*)(std::uint32_t leaf, std::uint32_t subleaf);
using Xcr0Query = std::uint64_t (*)();

}  // namespace ZVK::Platform
