// The leading part every record shares: cancelled and the error.
#include "client/results/response_base.h"

#include <gtest/gtest.h>

namespace ZVK::Platform {
namespace {

// Parses each answer into a fresh ResponseBase: the comparison with "true" is case-sensitive, so
// "True" leaves cancelled false, and a missing Error element gives the same empty text as an empty
// one.
TEST(ResponseBaseTest, CancelledOnlyWhenExactlyTrueAndTheErrorText) {
  const struct {
    const char* answer;
    bool cancelled;
    const char* error;
  } cases[] = {{"<R><Cancelled>true</Cancelled><Error>boom</Error></R>", true, "boom"},
               {"<R><Cancelled>True</Cancelled><Error></Error></R>", false, ""},
               {"<R></R>", false, ""}};
  for (const auto& c : cases) {
    ResponseBase base;
    base.ParseResponseBase(c.answer);
    EXPECT_EQ(base.cancelled, c.cancelled) << c.answer;
    EXPECT_EQ(base.error, c.error) << c.answer;
  }
}

}  // namespace
}  // namespace ZVK::Platform
