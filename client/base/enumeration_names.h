// The closed sets of the public interface and their names: message types,
// login scopes, initialisation results and Ember account types, each
// written once (in enumeration_names.cc) and read in both directions.
//
// Pure functions: no state, any thread. Returned texts are static and must
// never be freed.
#pragma once

#include <cstdint>
#include <string>

namespace ZVK::Platform {

// The message type of a request: the type of the message its answer becomes.
// An analytics event's answer becomes no message.
namespace MessageTypes {
inline constexpr std::int32_t kAppEvent = 0;
inline constexpr std::int32_t kAccessToken = 1;
inline constexpr std::int32_t kFeedShare = 2;
inline constexpr std::int32_t kPurchase = 3;
inline constexpr std::int32_t kAppRequest = 5;
inline constexpr std::int32_t kEmberAccessToken = 6;
}  // namespace MessageTypes

// "zvk_AccessToken", "zvk_FeedShare", "zvk_Purchase", "zvk_AppRequest",
// "zvk_EmberAccessToken" for 1, 2, 3, 5, 6; any other value "UNKNOWN".
const char* MessageTypeName(std::int32_t type);

// True for 1, 2, 3, 5 and 6: the types whose answers become messages.
bool IsMessageType(std::int32_t type);

// "public_profile" (0), "email" (1), "user_friends" (2), "publish_actions"
// (3); any other value "unknown".
const char* LoginScopeName(std::int32_t scope);

// The scope whose name is exactly `word` (case matters); 4 for any other word.
inline constexpr std::int32_t kUnknownLoginScope = 4;
std::int32_t ParseLoginScope(const std::string& word);

// "SUCCESS" (0) down to "INVALID_CREDENTIALS" (-8); any other value
// "UNKNOWN", also the initialisation's own -10, -11 and -12.
const char* InitializeResultName(std::int32_t result);

// The value whose name is exactly `name`; -7 ("UNKNOWN") for null or any
// other text.
std::int32_t InitializeResultFromName(const char* name);

// A sentence on what a result of the initialisation export (0, -1, -10,
// -11, -12) means and what to do about it; for any other value a sentence
// saying that the initialisation never returns it.
const char* InitializeResultDescription(std::int32_t result);

// The Ember account type named exactly `name`: "LANTERN" 1,
// "ZORVEK_KELVANE" 2, any other text 0.
std::int32_t EmberAccountTypeFromName(const std::string& name);

}  // namespace ZVK::Platform
