// The C++ layer's closed sets: what initialisation returns, the kinds of
// answers, the login permissions and the kinds of linked Ember accounts, as
// scoped enumerations with the client library's numbers (its named
// constants where the header has them), and a text for each value.
//
// Part of zvk/platform.hpp (include that). Header-only; every function here
// is noexcept, allocates nothing, and may be called from any thread.
#ifndef ZVK_PLATFORM_NAMES_HPP
#define ZVK_PLATFORM_NAMES_HPP

#include <cstdint>
#include <string_view>

#include "client/zvk_platform.h"

namespace zvk {

// An answer's request: the identifier that the request call returned. 0
// means that nothing was sent (the library was not initialised).
using RequestId = zvkRequestId;

// A platform identifier (users, posts).
using Zvid = zvid;

// What Platform::Initialize gives (zvk_PlatformInitializeWindows).
enum class InitializeResult : std::int32_t {
  // initialised and connected to the platform host
  Success = ZVK_INITIALIZE_SUCCESS,
  // the library could not be set up (no memory or threads)
  SetupFailed = ZVK_INITIALIZE_SETUP_FAILED,
  // the app id is missing or reads as 0: nothing is initialised
  InvalidAppId = ZVK_INITIALIZE_INVALID_APP_ID,
  // no "/pn" pipe name on the command line: nothing is initialised
  NoPipeName = ZVK_INITIALIZE_NO_PIPE_NAME,
  // initialised, but the host's pipe could not be opened
  PipeUnavailable = ZVK_INITIALIZE_PIPE_UNAVAILABLE
};

// The kind of an answer (zvkMessageType). None is the type of no message.
enum class MessageType : std::int32_t {
  None = ZVK_MESSAGE_TYPE_NONE,
  AccessToken = ZVK_MESSAGE_TYPE_ACCESS_TOKEN,  // a login's answer: LoginResult
  FeedShare = ZVK_MESSAGE_TYPE_FEED_SHARE,      // FeedShareResult
  Purchase = ZVK_MESSAGE_TYPE_PURCHASE,         // the three payment calls: PurchaseResult
  AppRequest = ZVK_MESSAGE_TYPE_APP_REQUEST,    // app requests and their sending: AppRequestResult
  EmberAccessToken = ZVK_MESSAGE_TYPE_EMBER_ACCESS_TOKEN  // EmberTokenResult
};

// Login permissions (zvkLoginScope). Unknown stands for a permission word
// that the library does not know.
enum class LoginScope : std::int32_t {
  PublicProfile = 0,
  Email = 1,
  UserFriends = 2,
  PublishActions = 3,
  Unknown = 4
};

// Kinds of linked Ember accounts (zvkEmberAccountType).
enum class EmberAccountType : std::int32_t { Other = 0, Lantern = 1, ZorvekKelvane = 2 };

// The enumerator's name ("Success", "PipeUnavailable", ...); "Unknown" for a
// value outside the enumeration.
constexpr std::string_view ToString(InitializeResult result) noexcept {
  switch (result) {
    case InitializeResult::Success:
      return "Success";
    case InitializeResult::SetupFailed:
      return "SetupFailed";
    case InitializeResult::InvalidAppId:
      return "InvalidAppId";
    case InitializeResult::NoPipeName:
      return "NoPipeName";
    case InitializeResult::PipeUnavailable:
      return "PipeUnavailable";
  }
  return "Unknown";
}

// What the result means and what to do about it, in one sentence, for a log
// line or an error box: the library's own text
// (zvkPlatformInitializeResult_Describe), static, never null.
inline std::string_view Describe(InitializeResult result) noexcept {
  const char* text =
      zvkPlatformInitializeResult_Describe(static_cast<zvkPlatformInitializeResult>(result));
  return text != nullptr ? text : "";
}

// The library's own names: "zvk_AccessToken", ..., "UNKNOWN".
inline std::string_view ToString(MessageType type) noexcept {
  return zvkMessageType_ToString(static_cast<zvkMessageType>(type));
}

// The permission words of the login document: "public_profile", "email",
// "user_friends", "publish_actions", else "unknown".
inline std::string_view ToString(LoginScope scope) noexcept {
  return zvkLoginScope_ToString(static_cast<zvkLoginScope>(scope));
}

// The texts of the answer's "AccountType": "LANTERN", "ZORVEK_KELVANE"; "other"
// for every other value.
constexpr std::string_view ToString(EmberAccountType type) noexcept {
  switch (type) {
    case EmberAccountType::Lantern:
      return "LANTERN";
    case EmberAccountType::ZorvekKelvane:
      return "ZORVEK_KELVANE";
    case EmberAccountType::Other:
      break;
  }
  return "other";
}

}  // namespace zvk

#endif  // ZVK_PLATFORM_NAMES_HPP
