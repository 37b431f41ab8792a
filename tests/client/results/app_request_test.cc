// The app request answer's record.
#include "client/results/app_request.h"

#include <gtest/gtest.h>

#include <string>

namespace ZVK::Platform {
namespace {

// Parses app request answers and checks that text fields are kept as they stand and that the sent
// flag stays false when its tag is missing, empty or holds another spelling.
TEST(AppRequestTest, FieldsAndTheSentFlagOnlyForExactlyTrue) {
  AppRequest request;
  ASSERT_TRUE(
      request.Parse("<AppRequestResponse><RequestObjectId>obj</RequestObjectId><To>7,8</To>"
                    "</AppRequestResponse>"));
  EXPECT_EQ(request.requestObjectId, "obj");
  // The comma-separated list stays one string; it is not split.
  EXPECT_EQ(request.to, "7,8");
  EXPECT_FALSE(request.hasBeenSent);
  for (const char* text : {"True", "1", ""}) {
    AppRequest other;
    other.Parse((std::string("<HasBeenSent>") + text + "</HasBeenSent>").c_str());
    EXPECT_FALSE(other.hasBeenSent) << text;
  }
  AppRequest sent;
  sent.Parse("<HasBeenSent>true</HasBeenSent>");
  EXPECT_TRUE(sent.hasBeenSent);
}

}  // namespace
}  // namespace ZVK::Platform
