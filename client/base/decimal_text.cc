#include "client/base/decimal_text.h"

#include <limits>

namespace ZVK::Platform {
namespace {

struct SignedDigits {
  bool negative = false;
  const char* digits = nullptr;  // the first character after the sign
};

// Skips the white space and the sign that both readers accept.
SignedDigits SkipToDigits(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  SignedDigits result;
  if (*p == '+' || *p == '-') {
    result.negative = *p == '-';
    ++p;
  }
  result.digits = p;
  return result;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int64_t ReadSigned64Decimal(const char* text) {
  const SignedDigits start = SkipToDigits(text);
  // Accumulate the magnitude as unsigned, saturating just past what the
  // signed range can hold. The test comes before the step: a magnitude up to
  // kMaxMagnitude times 10 does not fit in 64 bits and would wrap.
  constexpr std::uint64_t kMaxMagnitude =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
  std::uint64_t magnitude = 0;
  for (const char* p = start.digits; IsDigit(*p); ++p) {
    const auto digit = static_cast<unsigned>(*p - '0');
    if (magnitude > (kMaxMagnitude - digit) / 10) {
      magnitude = kMaxMagnitude + 1;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  if (start.negative) {
    if (magnitude >= kMaxMagnitude) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude >= kMaxMagnitude) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(magnitude);
}

std::uint32_t ReadUnsigned32Decimal(const char* text) {
  const SignedDigits start = SkipToDigits(text);
  if (!IsDigit(*start.digits)) return 0;  // no digits: the conversion fails
  std::uint64_t magnitude = 0;
  for (const char* p = start.digits; IsDigit(*p); ++p) {
    magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
    if (magnitude > 0xFFFFFFFFu) return 0;  // out of range
  }
  const auto value = static_cast<std::uint32_t>(magnitude);
  return start.negative ? static_cast<std::uint32_t>(0u - value) : value;
}

}  // namespace ZVK::Platform
