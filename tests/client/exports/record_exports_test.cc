// The record accessors on records made in the test, one table over all of
// them: each reads its own field through the handle, text comes out by the
// copy-out rule, and a null handle gives zero and writes nothing. What the
// records hold after reading an answer is tested at the records
// (tests/client/results).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/exports/record_handles.h"
#include "client/zvk_platform.h"

namespace ZVK::Platform {
namespace {

// One record of each kind with every field set, each text different from
// every other and 64-bit values beyond 32 bits, so that an accessor that
// reads another field or cuts its value to 32 bits gives something else.
struct Records {
  AccessToken token;
  // Left as constructed, so that zvk_AccessToken_IsValid has a record for which it must give 0.
  AccessToken tokenWithoutText;
  FeedShare share;
  Purchase purchase;
  Purchase clean;  // no error, not cancelled
  AppRequest request;
  EmberAccessToken ember;
  FormData form;

  Records() {
    // Needs 33 bits; cut to 32 it would read 0x23456789.
    token.userId = 0x1'2345'6789;
    token.tokenString = "token-text";
    // Negative and below the 32-bit range, so both the sign and the upper half have to survive;
    // cut to 32 signed bits it would read -705032704.
    token.expirationTimestamp = -5'000'000'000;
    token.permissions = {1, 2, 4};
    token.cancelled = true;
    token.error = "token-error";
    // The largest unsigned 64-bit value, 2^64 - 1, which has no positive signed counterpart.
    share.postId = 18446744073709551615u;
    share.cancelled = true;
    share.error = "share-error";
    purchase.paymentId = "payment-id";
    // Fits in 32 unsigned bits but not in 32 signed ones. Passed through a signed 32-bit type it
    // would become -294967296 and then widen to a huge number.
    purchase.amount = 4'000'000'000u;
    purchase.currency = "currency";
    purchase.purchaseTime = 17'000'000'001;
    purchase.productId = "product-id";
    purchase.purchaseToken = "purchase-token";
    purchase.quantity = 7;
    purchase.requestId = "purchase-request-id";
    purchase.status = "status";
    purchase.signedRequest = "signed-request";
    purchase.errorCode = -6'000'000'000;
    // A purchase holds two error texts. This one is read by zvk_Purchase_GetErrorMessage, while
    // `error` below is read by zvk_Error_GetErrorMessage, so they must differ for the table to
    // tell the two exports apart.
    purchase.errorMessage = "purchase's own message";
    purchase.cancelled = true;
    purchase.error = "purchase-error";
    request.requestObjectId = "object-id";
    request.to = "7,8";
    request.hasBeenSent = true;
    request.cancelled = true;
    request.error = "request-error";
    ember.tokenString = "ember-token";
    // The two accounts differ in type, id and token, so an export that ignores its index or swaps
    // two fields gives a wrong value.
    ember.accounts = {{1, "account-7", "access-a"}, {2, "account-8", "access-b"}};
    ember.cancelled = true;
    ember.error = "ember-error";
    form.Set("key", "form-value");
  }
};

// The handles of `records`, or null handles when `records` is null.
const zvkAccessToken* TokenOf(Records* r) { return r ? Wrap(&r->token) : nullptr; }
const zvkFeedShare* ShareOf(Records* r) { return r ? Wrap(&r->share) : nullptr; }
const zvkPurchase* PurchaseOf(Records* r) { return r ? Wrap(&r->purchase) : nullptr; }
// The one handle here that is not const; it still passes to the error exports, which take any
// record handle.
zvkAppRequest* RequestOf(Records* r) { return r ? Wrap(&r->request) : nullptr; }
const zvkEmberAccessToken* EmberOf(Records* r) { return r ? Wrap(&r->ember) : nullptr; }
const zvkFormData* FormOf(Records* r) { return r ? Wrap(&r->form) : nullptr; }

// One accessor: `call` reads through the export (a text accessor into the
// buffer given, returning the text's length; any other returns its value as
// 64 bits and ignores the buffer). `text` is the text of a text accessor,
// `value` the value of any other.
struct Accessor {
  // Shown in the trace of a failure. Where one export has several rows, a suffix such as an index
  // or the kind of record keeps them apart.
  std::string name;
  // Called with null records it must pass a null handle to the export, which is how one table
  // serves both the null check and the reading.
  std::function<std::uint64_t(Records*, char*, size_t)> call;
  // Whether this is set decides which checks the test runs: with a text the copy-out rule, without
  // one a plain comparison with `value`.
  std::optional<std::string> text;
  std::uint64_t value = 0;
};

// Makes the row of a text accessor. The braces around the result refuse a narrowing conversion, so
// an export that returned a signed length would not compile here. `text` must not be empty,
// because the test takes its length minus one.
template <typename Get>
Accessor Text(const char* name, Get get, const char* text) {
  return {name, [get](Records* r, char* b, size_t s) { return std::uint64_t{get(r, b, s)}; }, text};
}

// Makes the row of any other accessor. The result and the expected value go through the same cast
// to 64 unsigned bits, so one field can hold flags, counts and signed numbers: -5'000'000'000
// becomes 18446744068709551616 on both sides, and true becomes 1.
template <typename Get, typename T>
Accessor Value(const char* name, Get get, T value) {
  return {name, [get](Records* r, char*, size_t) { return static_cast<std::uint64_t>(get(r)); },
          std::nullopt, static_cast<std::uint64_t>(value)};
}

// The table that the first test walks. Rows mostly go through TokenOf, ShareOf and the like, which
// turn null records into a null handle; a row that wraps a member itself, such as
// `tokenWithoutText` or `clean`, has to make that check on its own or it would reach into a null
// pointer. A new accessor is covered once it has a row here.
std::vector<Accessor> EveryAccessor() {
  using R = Records*;
  using B = char*;
  return {
      Value(
          "zvk_AccessToken_IsValid", [](R r) { return zvk_AccessToken_IsValid(TokenOf(r)); }, 1),
      Value(
          "zvk_AccessToken_IsValid without a token text",
          [](R r) { return zvk_AccessToken_IsValid(r ? Wrap(&r->tokenWithoutText) : nullptr); }, 0),
      Value(
          "zvk_AccessToken_GetUserID", [](R r) { return zvk_AccessToken_GetUserID(TokenOf(r)); },
          0x1'2345'6789u),
      Text(
          "zvk_AccessToken_GetTokenString",
          [](R r, B b, size_t s) { return zvk_AccessToken_GetTokenString(TokenOf(r), b, s); },
          "token-text"),
      Value(
          "zvk_AccessToken_GetExpirationTimestamp",
          [](R r) { return zvk_AccessToken_GetExpirationTimestamp(TokenOf(r)); }, -5'000'000'000),
      Value(
          "zvk_FeedShare_GetPostID", [](R r) { return zvk_FeedShare_GetPostID(ShareOf(r)); },
          18446744073709551615u),
      Text(
          "zvk_Purchase_GetPaymentID",
          [](R r, B b, size_t s) { return zvk_Purchase_GetPaymentID(PurchaseOf(r), b, s); },
          "payment-id"),
      Value(
          "zvk_Purchase_GetAmount", [](R r) { return zvk_Purchase_GetAmount(PurchaseOf(r)); },
          4'000'000'000u),
      Text(
          "zvk_Purchase_GetCurrency",
          [](R r, B b, size_t s) { return zvk_Purchase_GetCurrency(PurchaseOf(r), b, s); },
          "currency"),
      Value(
          "zvk_Purchase_GetPurchaseTime",
          [](R r) { return zvk_Purchase_GetPurchaseTime(PurchaseOf(r)); }, 17'000'000'001),
      Text(
          "zvk_Purchase_GetProductId",
          [](R r, B b, size_t s) { return zvk_Purchase_GetProductId(PurchaseOf(r), b, s); },
          "product-id"),
      Text(
          "zvk_Purchase_GetPurchaseToken",
          [](R r, B b, size_t s) { return zvk_Purchase_GetPurchaseToken(PurchaseOf(r), b, s); },
          "purchase-token"),
      Value(
          "zvk_Purchase_GetQuantity", [](R r) { return zvk_Purchase_GetQuantity(PurchaseOf(r)); },
          7),
      Text(
          "zvk_Purchase_GetRequestId",
          [](R r, B b, size_t s) { return zvk_Purchase_GetRequestId(PurchaseOf(r), b, s); },
          "purchase-request-id"),
      Text(
          "zvk_Purchase_GetStatus",
          [](R r, B b, size_t s) { return zvk_Purchase_GetStatus(PurchaseOf(r), b, s); }, "status"),
      Text(
          "zvk_Purchase_GetSignedRequest",
          [](R r, B b, size_t s) { return zvk_Purchase_GetSignedRequest(PurchaseOf(r), b, s); },
          "signed-request"),
      Value(
          "zvk_Purchase_GetErrorCode", [](R r) { return zvk_Purchase_GetErrorCode(PurchaseOf(r)); },
          -6'000'000'000),
      Text(
          "zvk_Purchase_GetErrorMessage",
          [](R r, B b, size_t s) { return zvk_Purchase_GetErrorMessage(PurchaseOf(r), b, s); },
          "purchase's own message"),
      Text(
          "zvk_AppRequest_GetRequestObjectId",
          [](R r, B b, size_t s) { return zvk_AppRequest_GetRequestObjectId(RequestOf(r), b, s); },
          "object-id"),
      Text(
          "zvk_AppRequest_GetTo",
          [](R r, B b, size_t s) { return zvk_AppRequest_GetTo(RequestOf(r), b, s); }, "7,8"),
      Value(
          "zvk_AppRequest_HasBeenSent",
          [](R r) { return zvk_AppRequest_HasBeenSent(RequestOf(r)); }, 1),
      Text(
          "zvk_EmberAccessToken_GetTokenString",
          [](R r, B b, size_t s) { return zvk_EmberAccessToken_GetTokenString(EmberOf(r), b, s); },
          "ember-token"),
      Value(
          "zvk_EmberAccessToken_GetNumberOfAccounts",
          [](R r) { return zvk_EmberAccessToken_GetNumberOfAccounts(EmberOf(r)); }, 2),
      Value(
          "zvk_EmberAccessToken_GetAccountType 0",
          [](R r) { return zvk_EmberAccessToken_GetAccountType(EmberOf(r), 0); }, 1),
      Value(
          "zvk_EmberAccessToken_GetAccountType 1",
          [](R r) { return zvk_EmberAccessToken_GetAccountType(EmberOf(r), 1); }, 2),
      Text(
          "zvk_EmberAccessToken_GetAccountID 0",
          [](R r, B b, size_t s) { return zvk_EmberAccessToken_GetAccountID(EmberOf(r), 0, b, s); },
          "account-7"),
      Text(
          "zvk_EmberAccessToken_GetAccountID 1",
          [](R r, B b, size_t s) { return zvk_EmberAccessToken_GetAccountID(EmberOf(r), 1, b, s); },
          "account-8"),
      Text(
          "zvk_EmberAccessToken_GetAccountAccessTokenString 0",
          [](R r, B b, size_t s) {
            return zvk_EmberAccessToken_GetAccountAccessTokenString(EmberOf(r), 0, b, s);
          },
          "access-a"),
      Text(
          "zvk_EmberAccessToken_GetAccountAccessTokenString 1",
          [](R r, B b, size_t s) {
            // Index 1 must reach the second account; the row before it, with index 0, would pass
            // even if the index were ignored.
            return zvk_EmberAccessToken_GetAccountAccessTokenString(EmberOf(r), 1, b, s);
          },
          "access-b"),
      Text(
          "zvk_FormData_Get",
          [](R r, B b, size_t s) { return zvk_FormData_Get(FormOf(r), "key", 3, b, s); },
          "form-value"),
      Value(
          "zvk_FormData_Has", [](R r) { return zvk_FormData_Has(FormOf(r), "key", 3); }, 1),
      // The error exports on a record of every kind: each record begins
      // with its ResponseBase, so any record handle reads as one.
      Text(
          "zvk_Error_GetErrorMessage on an access token",
          [](R r, B b, size_t s) { return zvk_Error_GetErrorMessage(TokenOf(r), b, s); },
          "token-error"),
      Text(
          "zvk_Error_GetErrorMessage on a feed share",
          [](R r, B b, size_t s) { return zvk_Error_GetErrorMessage(ShareOf(r), b, s); },
          "share-error"),
      Text(
          "zvk_Error_GetErrorMessage on a purchase",
          [](R r, B b, size_t s) { return zvk_Error_GetErrorMessage(PurchaseOf(r), b, s); },
          "purchase-error"),
      Text(
          "zvk_Error_GetErrorMessage on an app request",
          [](R r, B b, size_t s) { return zvk_Error_GetErrorMessage(RequestOf(r), b, s); },
          "request-error"),
      Text(
          "zvk_Error_GetErrorMessage on an Ember token",
          [](R r, B b, size_t s) { return zvk_Error_GetErrorMessage(EmberOf(r), b, s); },
          "ember-error"),
      Value(
          "zvk_Error_IsResponseError on an access token",
          [](R r) { return zvk_Error_IsResponseError(TokenOf(r)); }, 1),
      Value(
          "zvk_Error_IsResponseError on a feed share",
          [](R r) { return zvk_Error_IsResponseError(ShareOf(r)); }, 1),
      Value(
          "zvk_Error_IsResponseError on a purchase",
          [](R r) { return zvk_Error_IsResponseError(PurchaseOf(r)); }, 1),
      Value(
          "zvk_Error_IsResponseError on an app request",
          [](R r) { return zvk_Error_IsResponseError(RequestOf(r)); }, 1),
      Value(
          "zvk_Error_IsResponseError on an Ember token",
          [](R r) { return zvk_Error_IsResponseError(EmberOf(r)); }, 1),
      Value(
          "zvk_Error_IsResponseError without an error text",
          [](R r) { return zvk_Error_IsResponseError(r ? Wrap(&r->clean) : nullptr); }, 0),
      Value(
          "zvk_Error_IsResponseCancelled on an access token",
          [](R r) { return zvk_Error_IsResponseCancelled(TokenOf(r)); }, 1),
      Value(
          "zvk_Error_IsResponseCancelled on a feed share",
          [](R r) { return zvk_Error_IsResponseCancelled(ShareOf(r)); }, 1),
      Value(
          "zvk_Error_IsResponseCancelled on a purchase",
          [](R r) { return zvk_Error_IsResponseCancelled(PurchaseOf(r)); }, 1),
      Value(
          "zvk_Error_IsResponseCancelled on an app request",
          [](R r) { return zvk_Error_IsResponseCancelled(RequestOf(r)); }, 1),
      Value(
          "zvk_Error_IsResponseCancelled on an Ember token",
          [](R r) { return zvk_Error_IsResponseCancelled(EmberOf(r)); }, 1),
      Value(
          "zvk_Error_IsResponseCancelled when not cancelled",
          [](R r) { return zvk_Error_IsResponseCancelled(r ? Wrap(&r->clean) : nullptr); }, 0),
  };
}

// Each row is first called with null records, then with the filled ones. Rows with a plain value
// end after one comparison, and text rows go on to three calls with different buffers.
TEST(RecordAccessorsTest, EachReadsItsOwnFieldCopiesTextOutAndGivesNothingForNull) {
  Records records;
  for (const Accessor& accessor : EveryAccessor()) {
    SCOPED_TRACE(accessor.name);
    // Seven marks and a NUL fill the array. Even a lone NUL written to its start would make it
    // read as an empty string, so the comparison below also catches an export that merely
    // terminates the buffer.
    char untouched[8] = "???????";
    EXPECT_EQ(accessor.call(nullptr, untouched, sizeof untouched), 0u) << "a null handle";
    EXPECT_STREQ(untouched, "???????") << "a null handle";
    if (!accessor.text) {
      EXPECT_EQ(accessor.call(&records, nullptr, 0), accessor.value);
      continue;
    }
    // The copy-out rule: the length first, the whole text with room for
    // its NUL, all but the last byte in a buffer as long as the text.
    const std::string& text = *accessor.text;
    // With no buffer the call only measures. The length leaves out the NUL, so a caller has to add
    // one byte, as the next step does.
    EXPECT_EQ(accessor.call(&records, nullptr, 0), text.size());
    // Filled with marks, so that the closing NUL can only come from the export. For "7,8" the
    // buffer has 4 bytes and must end up as 7 , 8 NUL.
    std::string whole(text.size() + 1, '?');
    EXPECT_EQ(accessor.call(&records, whole.data(), whole.size()), text.size());
    // Adding '\0' makes the NUL a counted character of the string, so the comparison covers the
    // whole buffer and not just the text.
    EXPECT_EQ(whole, text + '\0');
    // One byte too short: "7,8" in 3 bytes becomes 7 , NUL. The result is still the full length 3,
    // so a caller can tell that the text was cut because the result is not less than the buffer's
    // size.
    std::string exact(text.size(), '?');
    EXPECT_EQ(accessor.call(&records, exact.data(), exact.size()), text.size());
    EXPECT_EQ(exact, text.substr(0, text.size() - 1) + '\0');
  }
}

// Unlike a text, a list of scopes is not cut to fit. The call returns the full count whatever the
// capacity, and a caller knows that the array was filled when the count is no larger than the
// capacity it gave.
TEST(RecordAccessorsTest, PermissionsArriveWholeOrNotAtAll) {
  Records records;
  // 9 is not among the token's permissions 1, 2 and 4, so a slot that still holds it was not
  // written.
  zvkLoginScope scopes[3] = {9, 9, 9};
  EXPECT_EQ(zvk_AccessToken_GetPermissions(TokenOf(&records), nullptr, 0), 3u);
  // Room for 2 of 3: the count still comes back as 3, and the array stays as it was.
  EXPECT_EQ(zvk_AccessToken_GetPermissions(TokenOf(&records), scopes, 2), 3u);
  EXPECT_EQ(scopes[0], 9) << "too small an array receives nothing";
  EXPECT_EQ(zvk_AccessToken_GetPermissions(TokenOf(&records), scopes, 3), 3u);
  EXPECT_EQ(std::vector<zvkLoginScope>(scopes, scopes + 3), (std::vector<zvkLoginScope>{1, 2, 4}));
  EXPECT_EQ(zvk_AccessToken_GetPermissions(nullptr, scopes, 3), 0u);
}

TEST(RecordAccessorsTest, EmberAccountsPastTheLastGiveNothing) {
  Records records;
  // There are two accounts, so 2 is the first index past them. The other is the largest size_t,
  // where a bounds check that adds 1 to the index would wrap to 0 and let it through.
  for (const size_t past : {size_t{2}, ~size_t{0}}) {
    char untouched[4] = "???";
    EXPECT_EQ(zvk_EmberAccessToken_GetAccountType(EmberOf(&records), past), 0) << past;
    EXPECT_EQ(zvk_EmberAccessToken_GetAccountID(EmberOf(&records), past, untouched, 4), 0u);
    EXPECT_EQ(
        zvk_EmberAccessToken_GetAccountAccessTokenString(EmberOf(&records), past, untouched, 4),
        0u);
    // Checked after both text calls, so it covers the id and the token alike: a bad index returns
    // length 0 and does not write even a NUL.
    EXPECT_STREQ(untouched, "???") << past;
  }
}

}  // namespace
}  // namespace ZVK::Platform
