// The access token exports. A null record gives 0, false or nothing.
#include <algorithm>

#include "client/context/context.h"
#include "client/exports/copy_out_text.h"
#include "client/exports/record_handles.h"
#include "common/export_guard.h"

using namespace ZVK::Platform;

// Looks only at whether the token string has content; the expiration timestamp plays no part, so a
// caller that cares about expiry must compare it separately.
extern "C" ZVK_EXPORT bool ZVK_CALL zvk_AccessToken_IsValid(const zvkAccessToken* token) {
  return token != nullptr && !Unwrap(token)->tokenString.empty();
}

extern "C" ZVK_EXPORT zvid ZVK_CALL zvk_AccessToken_GetUserID(const zvkAccessToken* token) {
  return token == nullptr ? 0 : Unwrap(token)->userId;
}

// The returned length leaves out the closing NUL, so a caller that asks with a null buffer must
// then pass at least that length plus one.
extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_AccessToken_GetTokenString(const zvkAccessToken* token,
                                                                     char* buffer, size_t size) {
  return token == nullptr ? 0 : CopyOutText(Unwrap(token)->tokenString, buffer, size);
}

extern "C" ZVK_EXPORT int64_t ZVK_CALL
zvk_AccessToken_GetExpirationTimestamp(const zvkAccessToken* token) {
  return token == nullptr ? 0 : Unwrap(token)->expirationTimestamp;
}

extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_AccessToken_GetPermissions(const zvkAccessToken* token,
                                                                     zvkLoginScope* scopes,
                                                                     size_t count) {
  if (token == nullptr) return 0;
  const auto& permissions = Unwrap(token)->permissions;
  // All or nothing: with three permissions and a count of 2 nothing is written, yet 3 is returned.
  // The caller must compare the result with its count before reading scopes; a null scopes just
  // asks for the number.
  if (scopes != nullptr && permissions.size() <= count) {
    std::copy(permissions.begin(), permissions.end(), scopes);
  }
  return permissions.size();
}

// Gives null when the lookup throws.
extern "C" ZVK_EXPORT const zvkAccessToken* ZVK_CALL zvk_AccessToken_GetActiveAccessToken(void) {
  // The slot keeps every record that was once active alive, so the address
  // stays valid after the reference is dropped.
  return ZVK::CallNoThrow(static_cast<const zvkAccessToken*>(nullptr),
                          [] { return Wrap(Context::Get().GetActiveAccessToken().get()); });
}
