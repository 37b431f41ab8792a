// Names of the enumerations of the public interface. Pure functions: no
// state, any thread. The returned texts are static and must not be freed.
#pragma once

#include <cstdint>

namespace ZVK::Platform {

// "public_profile", "email", "user_friends", "publish_actions"; any other
// value "unknown".
const char* LoginScopeName(std::int32_t scope);

// "zvk_AccessToken", "zvk_FeedShare", "zvk_Purchase", "zvk_AppRequest",
// "zvk_EmberAccessToken" for 1, 2, 3, 5, 6; any other value "UNKNOWN".
const char* MessageTypeName(std::int32_t type);

// True for the message types 1, 2, 3, 5 and 6: the types whose answers
// become messages.
bool IsMessageType(std::int32_t type);

// "SUCCESS" (0) down to "INVALID_CREDENTIALS" (-8); any other value
// "UNKNOWN", also the initialisation's own -10, -11 and -12.
const char* InitializeResultName(std::int32_t result);

// The value whose name is exactly `name`; -7 ("UNKNOWN") for null or any
// other text.
std::int32_t InitializeResultFromName(const char* name);

}  // namespace ZVK::Platform
