// The C++ layer's closed sets: what initialisation returns, the kinds of
// answers, the login permissions and the kinds of linked Ember accounts, as
// scoped enumerations with the client library's numbers, and a text for
// each value.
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
  Success = 0,           // initialised and connected to the platform host
  SetupFailed = -1,      // the library could not be set up (no memory or threads)
  InvalidAppId = -10,    // the app id is missing or reads as 0: nothing is initialised
  NoPipeName = -11,      // no "/pn" pipe name on the command line: nothing is initialised
  PipeUnavailable = -12  // initialised, but the host's pipe could not be opened
};

// The kind of an answer (zvkMessageType). None is the type of no message.
enum class MessageType : std::int32_t {
  None = 0,
  AccessToken = 1,      // a login's answer: LoginResult
  FeedShare = 2,        // FeedShareResult
  Purchase = 3,         // the three payment calls: PurchaseResult
  AppRequest = 5,       // app requests and their sending: AppRequestResult
  EmberAccessToken = 6  // EmberTokenResult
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

// What the result means, for a person.
constexpr std::string_view Describe(InitializeResult result) noexcept {
  switch (result) {
    case InitializeResult::Success:
      return "initialised and connected to the platform host";
    case InitializeResult::SetupFailed:
      return "the library could not be set up (no memory or threads)";
    case InitializeResult::InvalidAppId:
      return "the app id is missing or reads as 0; nothing is initialised";
    case InitializeResult::NoPipeName:
      return "the command line carries no \"/pn\" pipe name (start the game through a platform "
             "host); nothing is initialised";
    case InitializeResult::PipeUnavailable:
      return "initialised, but the platform host's pipe could not be opened; every request "
             "tries to connect again";
  }
  return "an initialisation result this layer does not know";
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
