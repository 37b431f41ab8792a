// The decimal readers shared by the game's texts and the host's answers.
#include "client/base/decimal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace ZVK::Platform {
namespace {

// White space comes first, then at most one sign, then digits up to the first other character, so
// "  -42abc" gives -42. Text without a digit in that place, such as "abc", "-" or "+-7", gives 0,
// which a caller cannot tell from a real 0.
TEST(DecimalTextTest, Signed64AcceptsWhiteSpaceAndASignAndClamps) {
  // Numbers out of range stop at the nearer limit and must not wrap. 41344444444444488881 wraps to
  // 4450956297025385649 in 64 bits, which is positive and looks valid, so checking only the sign
  // of the result would miss it; the overflow has to be noticed before the 20th digit is added.
  const std::pair<const char*, std::int64_t> cases[] = {{"  -42abc", -42},
                                                        {"abc", 0},
                                                        {"", 0},
                                                        {"-", 0},
                                                        {"+7", 7},
                                                        {"+-7", 0},
                                                        {"\t\n\v\f\r 9", 9},
                                                        {"9223372036854775807", INT64_MAX},
                                                        {"9223372036854775808", INT64_MAX},
                                                        {"99999999999999999999", INT64_MAX},
                                                        // 19 digits within the range, a
                                                        // 20th that wraps 64 bits
                                                        {"18446744073709551616", INT64_MAX},
                                                        {"41344444444444488881", INT64_MAX},
                                                        {"-18446744073709551617", INT64_MIN},
                                                        {"-9223372036854775808", INT64_MIN},
                                                        {"-99999999999999999999", INT64_MIN},
                                                        {"007", 7}};
  for (const auto& [text, value] : cases) EXPECT_EQ(ReadSigned64Decimal(text), value) << text;
}

// A minus sign negates modulo 2^32: "-1" gives 4294967296 - 1 = 4294967295 and "-4294967295" gives
// 1. A number too large gives 0 here, where the signed reader clamps: 99999999999 becomes neither
// 4294967295 nor its wrapped value 1215752191. Reading ends at the point in "199.99", without
// rounding.
TEST(DecimalTextTest, Unsigned32NegatesModuloAndGivesZeroOutOfRange) {
  const std::pair<const char*, std::uint32_t> cases[] = {{"4294967295", 4294967295u},
                                                         {"4294967296", 0},
                                                         {"-1", 4294967295u},
                                                         {" 7", 7},
                                                         {"\t\r\n7", 7},
                                                         {"x7", 0},
                                                         {"", 0},
                                                         {"-", 0},
                                                         {"12ab", 12},
                                                         {"-4294967295", 1},
                                                         {"99999999999", 0},
                                                         {"+3", 3},
                                                         {"199.99", 199}};
  for (const auto& [text, value] : cases) EXPECT_EQ(ReadUnsigned32Decimal(text), value) << text;
}

}  // namespace
}  // namespace ZVK::Platform
