// The Ember access token exports. A null token or an index at or above the
// number of accounts gives 0 and writes nothing.
#include "client/exports/copy_out_text.h"
#include "client/exports/record_handles.h"

using namespace ZVK::Platform;

namespace {

// The shared bounds check of the account exports below. The result points into the token's own
// account list, so it must not outlive the token or a change to that list; the exports use it only
// within one call.
const EmberAccount* AccountAt(const zvkEmberAccessToken* token, size_t index) {
  if (token == nullptr) return nullptr;
  const auto& accounts = Unwrap(token)->accounts;
  return index < accounts.size() ? &accounts[index] : nullptr;
}

}  // namespace

extern "C" ZVK_EXPORT size_t ZVK_CALL
zvk_EmberAccessToken_GetTokenString(const zvkEmberAccessToken* token, char* buffer, size_t size) {
  return token == nullptr ? 0 : CopyOutText(Unwrap(token)->tokenString, buffer, size);
}

// Valid indexes for the account exports run from 0 to one below this number.
extern "C" ZVK_EXPORT size_t ZVK_CALL
zvk_EmberAccessToken_GetNumberOfAccounts(const zvkEmberAccessToken* token) {
  return token == nullptr ? 0 : Unwrap(token)->accounts.size();
}

// An absent account also gives 0, so check the index against the number of accounts before relying
// on the answer.
extern "C" ZVK_EXPORT zvkEmberAccountType ZVK_CALL
zvk_EmberAccessToken_GetAccountType(const zvkEmberAccessToken* token, size_t index) {
  const EmberAccount* account = AccountAt(token, index);
  return account == nullptr ? 0 : account->type;
}

extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_EmberAccessToken_GetAccountID(
    const zvkEmberAccessToken* token, size_t index, char* buffer, size_t size) {
  const EmberAccount* account = AccountAt(token, index);
  return account == nullptr ? 0 : CopyOutText(account->id, buffer, size);
}

// Reads the token stored with the one account, which is a separate field from the text that
// zvk_EmberAccessToken_GetTokenString returns.
extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_EmberAccessToken_GetAccountAccessTokenString(
    const zvkEmberAccessToken* token, size_t index, char* buffer, size_t size) {
  const EmberAccount* account = AccountAt(token, index);
  return account == nullptr ? 0 : CopyOutText(account->accessToken, buffer, size);
}
