// Whether the processor offers SSE4.2, asked through CPUID.
//
// The CPUID query is a parameter so that a test can stand in a processor of
// its choosing; the export passes QueryCpuid.
//
// Thread rule: pure function of what `query` answers.
#pragma once

#include <cstdint>

#include "solstice/cpuid.h"

namespace ZVK::Platform {

// Leaf 0 gives the highest basic leaf; taken as a signed number, below 1
// means leaf 1 does not exist and the answer is false, without asking it.
// Otherwise the answer is bit 20 of ECX of leaf 1.
bool ReportsSse42(CpuidQuery query);

}  // namespace ZVK::Platform
