// The platform id exports: to and from decimal text.
#include <gtest/gtest.h>

#include "client/zvk_platform.h"

namespace {

// Runs tables of cases through both conversions, checking when the output is written, what it
// holds and which result comes back.
TEST(ZvidTest, ToStringNeedsRoomForTheDigitsAndTheNul) {
  struct Case {
    zvid id;
    // Counts the closing NUL: 18446744073709551615 has 20 digits, so 21 bytes take it and 20 leave
    // the buffer alone.
    size_t size;
    bool written;
    const char* text;
  } cases[] = {{0, 2, true, "0"},
               {0, 1, false, ""},
               {9223372036854775807u, 20, true, "9223372036854775807"},
               {18446744073709551615u, 21, true, "18446744073709551615"},
               {18446744073709551615u, 20, false, ""}};
  for (const Case& c : cases) {
    char buffer[32] = "untouched";
    EXPECT_EQ(zvid_ToString(buffer, c.size, c.id), c.written) << c.id << " in " << c.size;
    EXPECT_STREQ(buffer, c.written ? c.text : "untouched") << c.id;
  }
  EXPECT_FALSE(zvid_ToString(nullptr, 32, 5));
}

TEST(ZvidTest, FromStringClampsAndAlwaysStores) {
  struct Case {
    const char* text;
    // Text is clamped to the signed 64-bit range and then stored unsigned, so "-1" becomes
    // 18446744073709551615.
    zvid stored;
    bool result;
  } cases[] = {{"0", 0, false},
               {"abc", 0, false},
               {"9223372036854775807", 9223372036854775807u, true},
               {"18446744073709551615", 9223372036854775807u, true},
               {"-1", 18446744073709551615u, true},
               {"  42x", 42, true},
               {nullptr, 0, false}};
  for (const Case& c : cases) {
    // Starting from a nonzero value shows that a false result still stores 0.
    zvid id = 12345;
    EXPECT_EQ(zvid_FromString(&id, c.text), c.result) << (c.text ? c.text : "null");
    EXPECT_EQ(id, c.stored) << (c.text ? c.text : "null");
  }
}

}  // namespace
