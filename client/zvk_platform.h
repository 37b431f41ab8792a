/*
 * LibZVKPlatform64 / LibZVKPlatform32: the game's side of the platform.
 *
 * A game loads the library, calls zvk_PlatformInitializeWindows once with its
 * application identifier, and from then on asks the platform for things; the
 * answers arrive as messages that the game polls for.
 *
 * Conventions, for every function declared here:
 * - Plain C functions with undecorated names and the caller-cleans-up calling
 *   convention (__cdecl on Windows). This header compiles as C and as C++.
 * - No function raises an exception or aborts the game: failures come back as
 *   result codes, 0, NULL or false, as each function documents.
 * - Texts are narrow, NUL-terminated byte strings, passed through without any
 *   change of encoding.
 * - Unless a function says otherwise it may be called from any thread.
 */
#ifndef ZVK_PLATFORM_H
#define ZVK_PLATFORM_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(ZVK_BUILDING_SHARED_LIBRARY)
#    define ZVK_EXPORT __declspec(dllexport)
#  else
#    define ZVK_EXPORT __declspec(dllimport)
#  endif
#  define ZVK_CALL __cdecl
#else
#  define ZVK_EXPORT __attribute__((visibility("default")))
#  define ZVK_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Initialisation
 * ---------------------------------------------------------------------- */

/* Result of zvk_PlatformInitializeWindows (32-bit signed). */
typedef int32_t zvkPlatformInitializeResult;

/*
 * Initialises the library for the application `appId`, a decimal text (leading
 * white space and one sign allowed, reading stops at the first non-digit,
 * values beyond the signed 64-bit range are clamped; minus one names the
 * largest unsigned 64-bit identifier).
 *
 * The pipe to the platform host is named by the "/pn" option on the process's
 * own command line, which the host put there when it started the game.
 *
 * Returns:
 *    0  initialised and connected to the platform host;
 *  -10  `appId` is NULL or reads as 0: nothing is initialised;
 *  -11  the command line carries no pipe name: nothing is initialised;
 *  -12  initialised, but the pipe could not be opened (missing, busy, another
 *       user's, or a name holding '\' or '/'); every request tries to connect
 *       again by itself, and a later call of this function retries at once;
 *   -1  the library could not be set up (no memory or threads).
 *
 * A later call keeps the first application identifier and pipe name and only
 * retries the connection. Call it from one thread at a time.
 */
ZVK_EXPORT zvkPlatformInitializeResult ZVK_CALL zvk_PlatformInitializeWindows(const char* appId);

/* True once zvk_PlatformInitializeWindows has set the library up (results 0
 * and -12). */
ZVK_EXPORT bool ZVK_CALL zvk_IsPlatformInitialized(void);

/* ------------------------------------------------------------------------
 * Types
 * ---------------------------------------------------------------------- */

/* Identifier of a submitted request; 0 means that nothing was submitted. */
typedef uint64_t zvkRequestId;

/* A platform identifier (users, for instance). */
typedef uint64_t zvid;

/* Login permissions: 0 "public_profile", 1 "email", 2 "user_friends",
 * 3 "publish_actions"; 4 stands for a word the library does not know. */
typedef int32_t zvkLoginScope;

/* Message types: 1 access token (login), 2 feed share, 3 purchase, 5 app
 * request, 6 sister-platform (Ember) access token. */
typedef int32_t zvkMessageType;

/* Opaque handles. A message owns its record: a record pointer stays valid
 * until the game frees the message with zvk_FreeMessage. */
typedef struct zvkMessage zvkMessage;
typedef struct zvkAccessToken zvkAccessToken;
typedef struct zvkFeedShare zvkFeedShare;
typedef struct zvkPurchase zvkPurchase;
typedef struct zvkAppRequest zvkAppRequest;
typedef struct zvkEmberAccessToken zvkEmberAccessToken;

/* ------------------------------------------------------------------------
 * Logging
 * ---------------------------------------------------------------------- */

/* A log sink: `tag` names the library's source file that logs, `message` is
 * the line. Both texts are valid only during the call. The sink may be
 * called on the library's worker threads, several at once. */
typedef void (ZVK_CALL *zvkPlatformLogFunc)(const char* tag, const char* message);

/* Installs `func` as the sink; NULL turns logging off for good (the default
 * sink, which writes "[tag] message" to standard error only while the
 * library is not initialised, does not come back). */
ZVK_EXPORT void ZVK_CALL zvk_SetPlatformLogFunc(zvkPlatformLogFunc func);

/* ------------------------------------------------------------------------
 * Enumeration names. Static texts: never free them.
 * ---------------------------------------------------------------------- */

/* "public_profile", "email", "user_friends", "publish_actions", else "unknown". */
ZVK_EXPORT const char* ZVK_CALL zvkLoginScope_ToString(zvkLoginScope scope);

/* "zvk_AccessToken", "zvk_FeedShare", "zvk_Purchase", "zvk_AppRequest",
 * "zvk_EmberAccessToken", else "UNKNOWN". */
ZVK_EXPORT const char* ZVK_CALL zvkMessageType_ToString(zvkMessageType type);

/* "SUCCESS" (0), "UNINITIALIZED" (-1), "PRE_LOADED" (-2), "FILE_INVALID" (-3),
 * "SIGNATURE_INVALID" (-4), "UNABLE_TO_VERIFY" (-5), "VERSION_MISMATCH" (-6),
 * "UNKNOWN" (-7), "INVALID_CREDENTIALS" (-8); any other value, including
 * -10, -11 and -12, "UNKNOWN". */
ZVK_EXPORT const char* ZVK_CALL zvkPlatformInitializeResult_ToString(zvkPlatformInitializeResult result);

/* The value of a name above, compared exactly; -7 for NULL or any other text. */
ZVK_EXPORT zvkPlatformInitializeResult ZVK_CALL zvkPlatformInitializeResult_FromString(const char* name);

/* ------------------------------------------------------------------------
 * Requests. Each returns at once with the request's identifier, or 0 when
 * the library is not initialised; the answer arrives later as a message.
 * ---------------------------------------------------------------------- */

/* Logs the user in with the permission "public_profile". */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_Login(void);

/* Logs the user in with `count` permissions from `scopes` (NULL allowed only
 * when `count` is 0). */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_Login_WithScopes(uint32_t count, const zvkLoginScope* scopes);

/* True once a login answer carried a token; stays true. False before
 * initialisation. */
ZVK_EXPORT bool ZVK_CALL zvk_IsLoggedIn(void);

/* ------------------------------------------------------------------------
 * Messages
 * ---------------------------------------------------------------------- */

/* The oldest answer's message, or NULL when none waits (an answered
 * analytics event also pops as one NULL). Never blocks. The game owns the
 * message and frees it with zvk_FreeMessage. NULL before initialisation. */
ZVK_EXPORT zvkMessage* ZVK_CALL zvk_PopMessage(void);

/* Frees a message and its record; NULL is ignored. */
ZVK_EXPORT void ZVK_CALL zvk_FreeMessage(zvkMessage* message);

/* The message's type; 0 (and one log line) for NULL. */
ZVK_EXPORT zvkMessageType ZVK_CALL zvk_Message_GetType(const zvkMessage* message);

/* The message's record when it is of that kind. NULL for a NULL message
 * (nothing logged) or a message of another type (one log line naming the
 * real type). The same message always gives the same pointer. */
ZVK_EXPORT const zvkAccessToken* ZVK_CALL zvk_Message_AccessToken(const zvkMessage* message);
ZVK_EXPORT const zvkFeedShare* ZVK_CALL zvk_Message_FeedShare(const zvkMessage* message);
ZVK_EXPORT const zvkPurchase* ZVK_CALL zvk_Message_Purchase(const zvkMessage* message);
ZVK_EXPORT zvkAppRequest* ZVK_CALL zvk_Message_AppRequest(const zvkMessage* message);
ZVK_EXPORT const zvkEmberAccessToken* ZVK_CALL zvk_Message_EmberAccessToken(const zvkMessage* message);

/* ------------------------------------------------------------------------
 * Access token records. Every text accessor takes a buffer of `size` bytes
 * (NULL to ask for the length) and returns the text's full length n; the
 * text arrives whole only when size >= n + 1, a size of exactly n gets all
 * but its last byte, and a smaller size gets nothing. NULL records give 0,
 * false or nothing.
 * ---------------------------------------------------------------------- */

/* True when the record holds a token text. */
ZVK_EXPORT bool ZVK_CALL zvk_AccessToken_IsValid(const zvkAccessToken* token);
ZVK_EXPORT zvid ZVK_CALL zvk_AccessToken_GetUserID(const zvkAccessToken* token);
ZVK_EXPORT size_t ZVK_CALL zvk_AccessToken_GetTokenString(const zvkAccessToken* token, char* buffer, size_t size);
ZVK_EXPORT int64_t ZVK_CALL zvk_AccessToken_GetExpirationTimestamp(const zvkAccessToken* token);

/* Copies all permissions, in order, into `scopes` when it is not NULL and
 * holds at least that many (`count`); otherwise writes nothing. Returns the
 * number of permissions. */
ZVK_EXPORT size_t ZVK_CALL zvk_AccessToken_GetPermissions(const zvkAccessToken* token, zvkLoginScope* scopes, size_t count);

/* The access token of the latest login that carried one, or NULL. The
 * record stays valid for the rest of the process, also after later logins.
 * NULL before initialisation. */
ZVK_EXPORT const zvkAccessToken* ZVK_CALL zvk_AccessToken_GetActiveAccessToken(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZVK_PLATFORM_H */
