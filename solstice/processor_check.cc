// The SSE4.2 check.
#include "solstice/processor_check.h"

namespace ZVK::Platform {

bool ReportsSse42(CpuidQuery query) {
  constexpr std::uint32_t kSse42Bit = 1u << 20;
  const CpuidRegisters leaf0 = query(0, 0);
  // An eax of 0x80000000 or more turns negative in the cast, so it is refused like 0.
  if (static_cast<std::int32_t>(leaf0.eax) < 1) return false;
  return (query(1, 0).ecx & kSse42Bit) != 0;
}

}  // namespace ZVK::Platform
