// The feed share answer's record.
#include "client/results/feed_share.h"

#include <gtest/gtest.h>

namespace ZVK::Platform {
namespace {

// Checks that a PostId of -1 becomes the largest unsigned 64-bit value, and that the outer
// element's name does not affect the reading.
TEST(FeedShareTest, PostIdKeepsTheBitsOfASignedReading) {
  FeedShare share;
  ASSERT_TRUE(share.Parse("<R><PostId>-1</PostId></R>"));
  EXPECT_EQ(share.postId, 18446744073709551615u);
  FeedShare five;
  five.Parse("<FeedShareResponse><PostId>5</PostId></FeedShareResponse>");
  EXPECT_EQ(five.postId, 5u);
}

}  // namespace
}  // namespace ZVK::Platform
