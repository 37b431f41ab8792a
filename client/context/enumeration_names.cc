/*
 * Translates between the numbers of the public enumerations and their names by searching small
 * constant tables. The exported functions at the end pass their argument to the lookups in the
 * namespace, which scan the matching table and fall back to a fixed answer when nothing matches.
 * The names are string literals, so a returned pointer stays good for the life of the library and
 * no call allocates or locks.
 */
#include "client/context/enumeration_names.h"

#include <cstring>

#include "client/zvk_platform.h"

namespace ZVK::Platform {
namespace {

struct NamedValue {
  std::int32_t value;
  const char* name;
};

// Each closed set is written once, here; the lookups below read the tables.
constexpr NamedValue kLoginScopes[] = {
    {0, "public_profile"}, {1, "email"}, {2, "user_friends"}, {3, "publish_actions"}};
constexpr const char* kUnknownLoginScope = "unknown";

// There is no entry for 4, so that value is named "UNKNOWN" and IsMessageType refuses it.
constexpr NamedValue kMessageTypes[] = {{1, "zvk_AccessToken"},
                                        {2, "zvk_FeedShare"},
                                        {3, "zvk_Purchase"},
                                        {5, "zvk_AppRequest"},
                                        {6, "zvk_EmberAccessToken"}};
constexpr const char* kUnknownMessageType = "UNKNOWN";

constexpr NamedValue kInitializeResults[] = {
    {0, "SUCCESS"},           {-1, "UNINITIALIZED"},     {-2, "PRE_LOADED"},
    {-3, "FILE_INVALID"},     {-4, "SIGNATURE_INVALID"}, {-5, "UNABLE_TO_VERIFY"},
    {-6, "VERSION_MISMATCH"}, {-7, "UNKNOWN"},           {-8, "INVALID_CREDENTIALS"}};
// Must stay equal to the "UNKNOWN" entry of kInitializeResults, so that unreadable text and the
// text "UNKNOWN" give the same value.
constexpr std::int32_t kUnknownInitializeResult = -7;

// The table's length is deduced from the array, so a new entry needs no count changed elsewhere.
template <size_t N>
const char* NameOf(const NamedValue (&table)[N], std::int32_t value, const char* fallback) {
  for (const NamedValue& entry : table) {
    if (entry.value == value) return entry.name;
  }
  return fallback;
}

}  // namespace

const char* LoginScopeName(std::int32_t scope) {
  return NameOf(kLoginScopes, scope, kUnknownLoginScope);
}

const char* MessageTypeName(std::int32_t type) {
  return NameOf(kMessageTypes, type, kUnknownMessageType);
}

bool IsMessageType(std::int32_t type) {
  for (const NamedValue& entry : kMessageTypes) {
    if (entry.value == type) return true;
  }
  return false;
}

// Not fully reversible: -10 gives "UNKNOWN", which InitializeResultFromName reads back as -7.
const char* InitializeResultName(std::int32_t result) {
  return NameOf(kInitializeResults, result, "UNKNOWN");
}

std::int32_t InitializeResultFromName(const char* name) {
  // strcmp may not be given a null pointer, so null is answered before the search. The comparison
  // is exact: "success" in small letters also ends as -7.
  if (name == nullptr) return kUnknownInitializeResult;
  for (const NamedValue& entry : kInitializeResults) {
    if (std::strcmp(entry.name, name) == 0) return entry.value;
  }
  return kUnknownInitializeResult;
}

}  // namespace ZVK::Platform

extern "C" ZVK_EXPORT const char* ZVK_CALL zvkLoginScope_ToString(zvkLoginScope scope) {
  return ZVK::Platform::LoginScopeName(scope);
}

extern "C" ZVK_EXPORT const char* ZVK_CALL zvkMessageType_ToString(zvkMessageType type) {
  return ZVK::Platform::MessageTypeName(type);
}

extern "C" ZVK_EXPORT const char* ZVK_CALL
zvkPlatformInitializeResult_ToString(zvkPlatformInitializeResult result) {
  return ZVK::Platform::InitializeResultName(result);
}

extern "C" ZVK_EXPORT zvkPlatformInitializeResult ZVK_CALL
zvkPlatformInitializeResult_FromString(const char* name) {
  return ZVK::Platform::InitializeResultFromName(name);
}
