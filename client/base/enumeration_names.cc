/*
 * Translates between the numbers and the names of the library's closed sets by scanning small
 * constant tables. Each lookup by name or number picks a table and a fallback and goes through
 * NameOf or ValueOf, which turn a failed FindValue or FindName into that fallback, so unknown
 * input gives a defined answer and never a null text. The tables are constants, so calls need no
 * order and no lock.
 */
#include "client/base/enumeration_names.h"

#include <cstring>

namespace ZVK::Platform {
namespace {

// One table row; `name` points at a string literal, so a name handed to a caller needs no copy and
// has no owner.
struct NamedValue {
  std::int32_t value;
  const char* name;
};

// Each closed set is written once, here; the lookups below read the tables.
constexpr NamedValue kMessageTypeNames[] = {
    {MessageTypes::kAccessToken, "zvk_AccessToken"},
    {MessageTypes::kFeedShare, "zvk_FeedShare"},
    {MessageTypes::kPurchase, "zvk_Purchase"},
    {MessageTypes::kAppRequest, "zvk_AppRequest"},
    {MessageTypes::kEmberAccessToken, "zvk_EmberAccessToken"}};
constexpr const char* kUnknownMessageTypeName = "UNKNOWN";

constexpr NamedValue kLoginScopeNames[] = {
    {0, "public_profile"}, {1, "email"}, {2, "user_friends"}, {3, "publish_actions"}};
constexpr const char* kUnknownLoginScopeName = "unknown";

constexpr NamedValue kInitializeResultNames[] = {
    {0, "SUCCESS"},           {-1, "UNINITIALIZED"},     {-2, "PRE_LOADED"},
    {-3, "FILE_INVALID"},     {-4, "SIGNATURE_INVALID"}, {-5, "UNABLE_TO_VERIFY"},
    {-6, "VERSION_MISMATCH"}, {-7, "UNKNOWN"},           {-8, "INVALID_CREDENTIALS"}};
constexpr std::int32_t kUnknownInitializeResult = -7;

// What zvk_PlatformInitializeWindows returns, in words (the values of the
// ZVK_INITIALIZE_* constants of the public header).
constexpr NamedValue kInitializeResultDescriptions[] = {
    {0, "Initialised and connected to the platform host."},
    {-1, "The library could not be set up: the process is out of memory or threads."},
    {-10,
     "The app id is missing or does not read as a number other than 0; nothing was "
     "initialised."},
    {-11,
     "The command line carries no \"/pn\" pipe name: start the game through the platform's "
     "launcher or a development host; nothing was initialised."},
    {-12,
     "Initialised, but the platform host's pipe could not be opened (no host serves it, it "
     "is busy, it belongs to another user, or its name is not one the system accepts); every "
     "request tries to connect again, and a later initialisation retries at once."}};
constexpr const char* kNotAnInitializeResult =
    "Not a result that zvk_PlatformInitializeWindows returns.";

constexpr NamedValue kEmberAccountTypeNames[] = {{1, "LANTERN"}, {2, "ZORVEK_KELVANE"}};
// Lies outside the table's values 1 and 2, so a caller can tell an unlisted name from a listed
// one.
constexpr std::int32_t kOtherEmberAccountType = 0;

// N is deduced from the array, so a new row is searched without a count to update; the result
// points into the constant table itself.
template <size_t N>
const NamedValue* FindValue(const NamedValue (&table)[N], std::int32_t value) {
  for (const NamedValue& entry : table) {
    if (entry.value == value) return &entry;
  }
  return nullptr;
}

template <size_t N>
const NamedValue* FindName(const NamedValue (&table)[N], const char* name) {
  // strcmp must not be given null, so a null name counts as not found and the caller gets its
  // fallback.
  if (name == nullptr) return nullptr;
  for (const NamedValue& entry : table) {
    if (std::strcmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

template <size_t N>
const char* NameOf(const NamedValue (&table)[N], std::int32_t value, const char* fallback) {
  const NamedValue* entry = FindValue(table, value);
  return entry != nullptr ? entry->name : fallback;
}

template <size_t N>
std::int32_t ValueOf(const NamedValue (&table)[N], const char* name, std::int32_t fallback) {
  const NamedValue* entry = FindName(table, name);
  return entry != nullptr ? entry->value : fallback;
}

}  // namespace

const char* MessageTypeName(std::int32_t type) {
  return NameOf(kMessageTypeNames, type, kUnknownMessageTypeName);
}

// The name table doubles as the membership test: kAppEvent (0) has no row and so is no message
// type, and adding a row changes this answer too.
bool IsMessageType(std::int32_t type) { return FindValue(kMessageTypeNames, type) != nullptr; }

const char* LoginScopeName(std::int32_t scope) {
  return NameOf(kLoginScopeNames, scope, kUnknownLoginScopeName);
}

std::int32_t ParseLoginScope(const std::string& word) {
  // A word with a NUL byte inside names no scope.
  if (word.find('\0') != std::string::npos) return kUnknownLoginScope;
  return ValueOf(kLoginScopeNames, word.c_str(), kUnknownLoginScope);
}

const char* InitializeResultName(std::int32_t result) {
  return NameOf(kInitializeResultNames, result, "UNKNOWN");
}

// Not an exact inverse of InitializeResultName: -10 becomes "UNKNOWN" there, and "UNKNOWN" reads
// back as -7.
std::int32_t InitializeResultFromName(const char* name) {
  return ValueOf(kInitializeResultNames, name, kUnknownInitializeResult);
}

const char* InitializeResultDescription(std::int32_t result) {
  return NameOf(kInitializeResultDescriptions, result, kNotAnInitializeResult);
}

std::int32_t EmberAccountTypeFromName(const std::string& name) {
  // strcmp stops at the first NUL, so without this test "LANTERN" followed by a NUL and more bytes
  // would read as 1.
  if (name.find('\0') != std::string::npos) return kOtherEmberAccountType;
  return ValueOf(kEmberAccountTypeNames, name.c_str(), kOtherEmberAccountType);
}

}  // namespace ZVK::Platform
