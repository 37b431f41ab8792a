// The Ember token answer's record and its accounts.
#include "client/results/ember_access_token.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace ZVK::Platform {
namespace {

// Parses Ember token answers and checks the main token and the accounts. Each EmberCase supplies
// the text between fixed Accounts tags and the type, id and token expected of every account, in
// the order they appear.
struct EmberCase {
  const char* what;
  std::string accounts;  // the text inside "<Accounts>"
  std::vector<std::tuple<EmberAccountType, std::string, std::string>> expected;
};

TEST(EmberAccessTokenTest, AccountsWithAndWithoutWhiteSpace) {
  const std::string lantern =
      "<Account><AccountType>LANTERN</AccountType><Id>7</Id><AccessToken>a</AccessToken></Account>";
  const std::string kelvane =
      "<Account><AccountType>ZORVEK_KELVANE</AccountType><Id>8</Id><AccessToken>b</AccessToken></"
      "Account>";
  // The type is matched with its case: LANTERN gives 1 and ZORVEK_KELVANE 2, while "lantern" gives
  // 0 and the account is still kept. An account without a token gets an empty one.
  const std::vector<EmberCase> cases = {
      {"back to back", lantern + kelvane, {{1, "7", "a"}, {2, "8", "b"}}},
      {"blank before the first", " " + lantern + kelvane, {{1, "7", "a"}, {2, "8", "b"}}},
      {"line breaks between",
       "\n" + lantern + "\r\n  " + kelvane + "\n",
       {{1, "7", "a"}, {2, "8", "b"}}},
      {"lower-case type",
       "<Account><AccountType>lantern</AccountType><Id>1</Id></Account>",
       {{0, "1", ""}}},
      {"empty list", "", {}},
  };
  for (const EmberCase& c : cases) {
    EmberAccessToken token;
    // The main token has to stand before the accounts here, since the first AccessToken in the
    // text is the one taken.
    ASSERT_TRUE(token.Parse(
        ("<R><AccessToken>main</AccessToken><Accounts>" + c.accounts + "</Accounts></R>").c_str()));
    EXPECT_EQ(token.tokenString, "main") << c.what;
    // Stops the test on a mismatch, because the loop below indexes the parsed accounts by the
    // expected count.
    ASSERT_EQ(token.accounts.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const auto& [type, id, access] = c.expected[i];
      EXPECT_EQ(token.accounts[i].type, type) << c.what;
      EXPECT_EQ(token.accounts[i].id, id) << c.what;
      EXPECT_EQ(token.accounts[i].accessToken, access) << c.what;
    }
  }
}

TEST(EmberAccessTokenTest, TokenIsTheFirstAccessTokenAnywhere) {
  EmberAccessToken token;
  token.Parse(
      "<R><Accounts><Account><Id>1</Id><AccessToken>inner</AccessToken></Account></Accounts>"
      "<AccessToken>outer</AccessToken></R>");
  EXPECT_EQ(token.tokenString, "inner");
  ASSERT_EQ(token.accounts.size(), 1u);
  EXPECT_EQ(token.accounts[0].accessToken, "inner");
}

}  // namespace
}  // namespace ZVK::Platform
