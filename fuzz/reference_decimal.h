// Plain readings of decimal text, written from the documented rules and not
// from the library's readers: the digits are compared as text with the
// range's limits instead of being accumulated with overflow checks.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace ZVK::Fuzzing {

struct DecimalParts {
  bool negative = false;
  std::string digits;  // without leading zeros; empty for no digits or only zeros
  bool anyDigit = false;
};

// Leading white space (blank, \t, \n, \v, \f, \r), one sign, then the digits
// up to the first other character.
inline DecimalParts SplitDecimal(const char* text) {
  DecimalParts parts;
  std::string rest(text);
  size_t i = 0;
  while (i < rest.size() && std::string(" \t\n\v\f\r").find(rest[i]) != std::string::npos) ++i;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
    parts.negative = rest[i] == '-';
    ++i;
  }
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
    parts.anyDigit = true;
    if (parts.digits.empty() && rest[i] == '0') continue;
    parts.digits += rest[i];
  }
  return parts;
}

// True when the digit text `a` (no leading zeros) is above `b` (no leading zeros).
inline bool DigitsAbove(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() > b.size();
  return a > b;
}

inline std::uint64_t DigitsValue(const std::string& digits) {
  std::uint64_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

// Signed 64 bits, clamped to the range.
inline std::int64_t ReferenceSigned64(const char* text) {
  const DecimalParts parts = SplitDecimal(text);
  if (parts.negative) {
    if (DigitsAbove(parts.digits, "9223372036854775807")) {
      return std::numeric_limits<std::int64_t>::min();
    }
    return -static_cast<std::int64_t>(DigitsValue(parts.digits));
  }
  if (DigitsAbove(parts.digits, "9223372036854775807")) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(DigitsValue(parts.digits));
}

// A 32-bit unsigned long: no digits or a magnitude above 4294967295 gives 0,
// a minus sign negates modulo 2^32.
inline std::uint32_t ReferenceUnsigned32(const char* text) {
  const DecimalParts parts = SplitDecimal(text);
  if (!parts.anyDigit || DigitsAbove(parts.digits, "4294967295")) return 0;
  const auto value = static_cast<std::uint32_t>(DigitsValue(parts.digits));
  return parts.negative ? static_cast<std::uint32_t>(0u - value) : value;
}

// Decimal text of an unsigned number, digits only.
inline std::string ReferenceDecimal(std::uint64_t value) {
  std::string reversed;
  do {
    reversed += static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return std::string(reversed.rbegin(), reversed.rend());
}

}  // namespace ZVK::Fuzzing
