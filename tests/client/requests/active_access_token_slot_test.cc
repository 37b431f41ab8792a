// The active token: the latest login's, whichever answer is read last.
#include "client/requests/active_access_token_slot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/results/access_token.h"

namespace ZVK::Platform {
namespace {

// Checks that a slot keeps the token set with the highest login number, whatever order the calls
// come in, and that a record handed out earlier outlives its replacement.
std::shared_ptr<AccessToken> Token(const std::string& text) {
  auto token = std::make_shared<AccessToken>();
  token->tokenString = text;
  return token;
}

TEST(ActiveAccessTokenSlotTest, AnEarlierLoginsTokenNeverReplacesALaterOnes) {
  ActiveAccessTokenSlot slot;
  EXPECT_EQ(slot.Get(), nullptr);
  const auto later = Token("later");
  slot.Set(later, 9);
  // 8 is below the 9 already stored, so this call leaves the slot as it was.
  slot.Set(Token("earlier"), 8);
  EXPECT_EQ(slot.Get(), later) << "the answer to login 8 was read into its record last";
  const auto next = Token("next");
  slot.Set(next, 12);
  EXPECT_EQ(slot.Get(), next);
  EXPECT_EQ(later->tokenString, "later") << "a replaced record stays alive";
}

}  // namespace
}  // namespace ZVK::Platform
