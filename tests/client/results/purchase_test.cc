// The payment answer's record.
#include "client/results/purchase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace ZVK::Platform {
namespace {

// Parses payment answers into a Purchase and compares the fields with the element texts. Text
// fields are kept as they stand and number fields are converted, with amount and quantity going
// through the same unsigned 32-bit conversion. Elements that are absent leave zero or empty text.
TEST(PurchaseTest, EveryFieldIsReadFromItsElement) {
  Purchase p;
  ASSERT_TRUE(p.Parse(
      "<PayResponse><PaymentId>pay-1</PaymentId><Amount>199</Amount><Currency>EUR</Currency>"
      "<PurchaseTime>1700000001</PurchaseTime><ProductId>gem</ProductId>"
      "<PurchaseToken>ptok</PurchaseToken><Quantity>3</Quantity><RequestId>r-9</RequestId>"
      "<Status>completed</Status><SignedRequest>sig.nature</SignedRequest><ErrorCode>-4</ErrorCode>"
      "<ErrorMessage>own</ErrorMessage><Error>general</Error></PayResponse>"));
  EXPECT_EQ(p.paymentId, "pay-1");
  EXPECT_EQ(p.amount, 199u);
  EXPECT_EQ(p.currency, "EUR");
  EXPECT_EQ(p.purchaseTime, 1700000001);
  EXPECT_EQ(p.productId, "gem");
  EXPECT_EQ(p.purchaseToken, "ptok");
  EXPECT_EQ(p.quantity, 3u);
  EXPECT_EQ(p.requestId, "r-9");
  EXPECT_EQ(p.status, "completed");
  EXPECT_EQ(p.signedRequest, "sig.nature");
  EXPECT_EQ(p.errorCode, -4);
  EXPECT_EQ(p.errorMessage, "own");
  EXPECT_EQ(p.error, "general") << "the record's own error is apart from the base's";
  // The answer has no Cancelled element, and an error alone does not mark the purchase as
  // cancelled.
  EXPECT_FALSE(p.cancelled);
}

TEST(PurchaseTest, WholeNumbersFollowTheUnsigned32BitConversion) {
  // Leading blanks are skipped and reading stops at the first character that is not a digit, so
  // "199.99" gives 199 and "abc" gives 0. Values wrap modulo 2^32: 4294967296 becomes 0 and -1
  // becomes 4294967295.
  const std::pair<const char*, std::uint32_t> amounts[] = {{"199", 199},      {" 199", 199},
                                                           {"199.99", 199},   {"abc", 0},
                                                           {"4294967296", 0}, {"-1", 4294967295u}};
  for (const auto& [text, value] : amounts) {
    Purchase purchase;
    // There is no outer element here; the fields are found without one.
    purchase.Parse(
        (std::string("<Amount>") + text + "</Amount><Quantity>" + text + "</Quantity>").c_str());
    EXPECT_EQ(purchase.amount, value) << text;
    EXPECT_EQ(purchase.quantity, value) << text;
  }
}

TEST(PurchaseTest, AnEmptyAnswerGivesAnEmptyRecord) {
  Purchase empty;
  ASSERT_TRUE(empty.Parse("<PayResponse></PayResponse>"));
  EXPECT_EQ(empty.amount, 0u);
  EXPECT_EQ(empty.paymentId, "");
  EXPECT_EQ(empty.errorCode, 0);
}

}  // namespace
}  // namespace ZVK::Platform
