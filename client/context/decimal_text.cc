/*
 * Turns decimal text into a signed 64-bit number in one pass over the characters. The sign is kept
 * aside while the digits build an unsigned magnitude, and the two are joined only at the end.
 */
#include "client/context/decimal_text.h"

#include <limits>

namespace ZVK::Platform {

std::int64_t ReadSigned64Decimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // Accumulate the magnitude as unsigned, saturating just past what the
  // signed range can hold.
  constexpr std::uint64_t kMaxMagnitude =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
  std::uint64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (magnitude <= kMaxMagnitude) magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
    if (magnitude > kMaxMagnitude) magnitude = kMaxMagnitude + 1;
  }
  if (negative) {
    // The magnitude 9223372036854775808 has no positive signed counterpart, so
    // "-9223372036854775808" is answered here instead of being cast and negated below.
    if (magnitude >= kMaxMagnitude) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude >= kMaxMagnitude) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace ZVK::Platform
