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
 *   change of encoding: what the game passes reaches the platform host byte
 *   for byte, and what the host answers reaches the game the same way. UTF-8
 *   is recommended on both sides. The one exception is a text that would
 *   read as markup: see "Requests" below.
 * - bool is the one-byte C99/C++ bool (a caller in another language marshals
 *   it as one byte, for results and arguments alike). Whole numbers have the
 *   widths of <stdint.h>; size_t is the pointer size.
 * - Texts that the library returns as `const char*` (the enumeration names)
 *   are static: never free them, and never let a foreign caller's
 *   marshaller free them (declare such a function as returning a pointer,
 *   not a managed string). Every other text comes out by copy into the
 *   caller's buffer.
 * - Unless a function says otherwise it may be called from any thread.
 */
#ifndef ZVK_PLATFORM_H
#define ZVK_PLATFORM_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* ZVK_PLATFORM_VERSION_MAJOR, _MINOR and _PATCH: the kit's version. */
#include "version/zvk_platform_version.h"

/* ZVK_PLATFORM_BUILDING_LIBRARY is set (privately) by the library's own build;
 * a caller may set ZVK_PLATFORM_USING_LIBRARY or nothing: both import. */
#if defined(ZVK_PLATFORM_BUILDING_LIBRARY) && defined(ZVK_PLATFORM_USING_LIBRARY)
#  error "ZVK_PLATFORM_BUILDING_LIBRARY and ZVK_PLATFORM_USING_LIBRARY are both set"
#endif
#if defined(_WIN32)
#  if defined(ZVK_PLATFORM_BUILDING_LIBRARY)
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

/* The results that zvk_PlatformInitializeWindows returns, by name;
 * zvkPlatformInitializeResult_Describe says each in words. */
enum {
  ZVK_INITIALIZE_SUCCESS = 0,
  ZVK_INITIALIZE_SETUP_FAILED = -1,
  ZVK_INITIALIZE_INVALID_APP_ID = -10,
  ZVK_INITIALIZE_NO_PIPE_NAME = -11,
  ZVK_INITIALIZE_PIPE_UNAVAILABLE = -12
};

/*
 * Initialises the library for the application `appId`, a decimal text (leading
 * white space and one sign allowed, reading stops at the first non-digit,
 * values beyond the signed 64-bit range are clamped; minus one names the
 * largest unsigned 64-bit identifier).
 *
 * The pipe to the platform host is named by the "/pn" option on the process's
 * own command line, which the host put there when it started the game. The
 * name is taken as the command line holds it (UTF-16 on Windows, UTF-8 on
 * Linux), never through a code page, so a name in any script reaches the
 * one pipe of that name on every system.
 *
 * Returns:
 *    0  initialised and connected to the platform host;
 *  -10  `appId` is NULL or reads as 0: nothing is initialised;
 *  -11  the command line carries no pipe name: nothing is initialised;
 *  -12  initialised, but the pipe could not be opened (missing, busy, another
 *       user's, a name holding '\' or '/', a name longer than the system
 *       accepts: 98 bytes of UTF-8 on Linux, 247 UTF-16 code units on
 *       Windows, refused and never cut short); one log line says why; every
 *       request tries to connect again by itself, and a later call of this
 *       function retries at once;
 *   -1  the library could not be set up (no memory or threads).
 *
 * A later call keeps the first application identifier and pipe name and
 * connects again:
 * - When a new connection opens, requests made from then on use it. A
 *   request whose exchange is under way on the old connection finishes
 *   there: its answer is read and delivered as usual. The old connection is
 *   closed when that exchange ends, when the request's time limit
 *   (zvk_SetRequestTimeout) passes, or, with no limit set, 30 seconds after
 *   the new connection opened. Requests reach the pipe one after another, so
 *   requests made after the call wait until that exchange has ended.
 * - When no new connection opens but the one the library holds still works
 *   (a platform host with a single pipe instance, which that connection
 *   holds), the working connection is kept and the result is 0.
 * Call it from one thread at a time.
 */
ZVK_EXPORT zvkPlatformInitializeResult ZVK_CALL zvk_PlatformInitializeWindows(const char* appId);

/* True once zvk_PlatformInitializeWindows has set the library up (results 0
 * and -12). */
ZVK_EXPORT bool ZVK_CALL zvk_IsPlatformInitialized(void);

/* ------------------------------------------------------------------------
 * Types
 * ---------------------------------------------------------------------- */

/* Identifier of a submitted request; 0 means that nothing was submitted.
 * Every request call of the process gets an id of its own, larger than
 * every id handed out before it; the ids are not consecutive (the library
 * numbers its own internal work from the same counter), so match an answer
 * to its call by comparing ids (zvk_Message_GetRequestID), never by
 * counting. */
typedef uint64_t zvkRequestId;

/* A platform identifier (users, for instance). */
typedef uint64_t zvid;

/* Login permissions: 0 "public_profile", 1 "email", 2 "user_friends",
 * 3 "publish_actions"; 4 stands for a word the library does not know. */
typedef int32_t zvkLoginScope;

/* Message types: 1 access token (login), 2 feed share, 3 purchase, 5 app
 * request, 6 sister-platform (Ember) access token. */
typedef int32_t zvkMessageType;

/* The message types by name; NONE is what zvk_Message_GetType gives for
 * NULL. */
enum {
  ZVK_MESSAGE_TYPE_NONE = 0,
  ZVK_MESSAGE_TYPE_ACCESS_TOKEN = 1,
  ZVK_MESSAGE_TYPE_FEED_SHARE = 2,
  ZVK_MESSAGE_TYPE_PURCHASE = 3,
  ZVK_MESSAGE_TYPE_APP_REQUEST = 5,
  ZVK_MESSAGE_TYPE_EMBER_ACCESS_TOKEN = 6
};

/* Opaque handles. A message owns its record: a record pointer stays valid
 * until the game frees the message with zvk_FreeMessage. */
typedef struct zvkMessage zvkMessage;
typedef struct zvkAccessToken zvkAccessToken;
typedef struct zvkFeedShare zvkFeedShare;
typedef struct zvkPurchase zvkPurchase;
typedef struct zvkAppRequest zvkAppRequest;
typedef struct zvkEmberAccessToken zvkEmberAccessToken;

/* Analytics parameters, owned by the game from zvk_FormData_CreateNew to
 * zvk_FormData_Dispose. */
typedef struct zvkFormData zvkFormData;

/* Kinds of linked Ember accounts: 1 "LANTERN", 2 "ZORVEK_KELVANE", 0 other. */
typedef int32_t zvkEmberAccountType;

/* ------------------------------------------------------------------------
 * Logging
 * ---------------------------------------------------------------------- */

/* A log sink: `tag` names the library's source file that logs, `message` is
 * the line. Both texts are valid only during the call. The sink may be
 * called on the library's worker threads, several at once, from the moment
 * it is installed until another one (or NULL) replaces it: a caller whose
 * code can be unloaded (an engine reloading its scripts) must install NULL
 * or another sink first. */
typedef void(ZVK_CALL* zvkPlatformLogFunc)(const char* tag, const char* message);

/* Installs `func` as the sink; NULL turns logging off for good (the default
 * sink, which writes "[tag] message" to standard error only while the
 * library is not initialised, does not come back). */
ZVK_EXPORT void ZVK_CALL zvk_SetPlatformLogFunc(zvkPlatformLogFunc func);

/* ------------------------------------------------------------------------
 * Enumeration names. Static texts: never free them (see the conventions).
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
ZVK_EXPORT const char* ZVK_CALL
zvkPlatformInitializeResult_ToString(zvkPlatformInitializeResult result);

/* The value of a name above, compared exactly; -7 for NULL or any other text. */
ZVK_EXPORT zvkPlatformInitializeResult ZVK_CALL
zvkPlatformInitializeResult_FromString(const char* name);

/* One English sentence on what a result of zvk_PlatformInitializeWindows
 * means and what to do about it, for a log line or an error box: for
 * instance "The command line carries no "/pn" pipe name: start the game
 * through the platform's launcher or a development host; nothing was
 * initialised." for -11. A value that zvk_PlatformInitializeWindows never
 * returns gets "Not a result that zvk_PlatformInitializeWindows returns.".
 * (The names above stay as they are, "UNKNOWN" for -10, -11 and -12
 * included, so that they read back with zvkPlatformInitializeResult_FromString.) */
ZVK_EXPORT const char* ZVK_CALL
zvkPlatformInitializeResult_Describe(zvkPlatformInitializeResult result);

/* ------------------------------------------------------------------------
 * Requests. Each returns at once with the request's identifier, or 0 when
 * the library is not initialised; the answer arrives later as a message.
 *
 * Every text goes into the request document verbatim, without escaping. A
 * text that holds "<" followed by a letter (of any script), "_", "/", "!" or
 * "?" would read as a tag to the platform host, so a request any of whose
 * texts holds one (an argument, a form data key or value, the recipients
 * of an app request record) is refused: it is not sent, one log line names
 * the function and the text, and it fails as a failed exchange does (see
 * zvk_SetTransportErrorMessages; its text is "The request was not sent: one
 * of its texts holds markup that the platform would read as a tag."). Every
 * other text passes unchanged: "I <3 you", "a < b", "&", ">".
 *
 * An answer that says it belongs to another request is not taken for the
 * waiting one: one whose outer element names another kind ("LoginResponse"
 * while a purchase waits), or a purchase answer whose RequestId is not the
 * one the purchase sent (both not empty). It is dropped with one log line,
 * and the request waits on for its own answer (within its time limit). So
 * give each purchase a RequestId of its own.
 * ---------------------------------------------------------------------- */

/* Logs the user in with the permission "public_profile". */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_Login(void);

/* Logs the user in with `count` permissions from `scopes` (NULL allowed only
 * when `count` is 0). */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_Login_WithScopes(uint32_t count, const zvkLoginScope* scopes);

/* Shares a post to the user's feed. Every text may be NULL (left out). */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_FeedShare(const char* toId, const char* link,
                                               const char* linkName, const char* linkCaption,
                                               const char* linkDescription, const char* pictureLink,
                                               const char* mediaSource);

/* Buys the in-app product `productId`. Texts may be NULL and whole numbers 0
 * (left out); a negative number is sent as its unsigned 32-bit value. */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_PurchaseIAP(const char* productId, int32_t quantity,
                                                 int32_t quantityMin, int32_t quantityMax,
                                                 const char* requestId, const char* pricepointId,
                                                 const char* testCurrency);

/* Buys the product at `productUrl`; otherwise as zvk_PurchaseIAP. */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_PurchaseIAPWithProductURL(
    const char* productUrl, int32_t quantity, int32_t quantityMin, int32_t quantityMax,
    const char* requestId, const char* pricepointId, const char* testCurrency);

/* Buys the premium offer. */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_PayPremium(void);

/* Sends an app request to friends. `to`, `filters` and `excludeIds` are
 * passed on as the game wrote them. Texts may be NULL; `maxRecipients` 0 is
 * left out. */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_AppRequest(const char* message, const char* actionType,
                                                const char* objectId, const char* to,
                                                const char* filters, const char* excludeIds,
                                                int32_t maxRecipients, const char* data,
                                                const char* title);

/* The same, asking the platform to let the game send it (zvk_AppRequest_Send). */
ZVK_EXPORT zvkRequestId ZVK_CALL
zvk_AppRequestWithPreSendCallback(const char* message, const char* actionType, const char* objectId,
                                  const char* to, const char* filters, const char* excludeIds,
                                  int32_t maxRecipients, const char* data, const char* title);

/* Logs an analytics event with the parameters of `formData` (may be NULL).
 * The form data is read during the call only. The answer pops as one empty
 * entry: a NULL from zvk_PopMessage (see there). */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_LogAppEvent(const char* eventName,
                                                 const zvkFormData* formData);

/* The same with a value to sum (left out when 0). */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_LogAppEventWithValueToSum(const char* eventName,
                                                               const zvkFormData* formData,
                                                               float valueToSum);

/* Logs the event "zv_mobile_activate_app". */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_ActivateApp(void);

/* Fetches the user's access token of the sister platform Ember. */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_FetchEmberAccessToken(void);

/* True once a login answer carried a token; stays true. False before
 * initialisation. */
ZVK_EXPORT bool ZVK_CALL zvk_IsLoggedIn(void);

/* ------------------------------------------------------------------------
 * Messages
 * ---------------------------------------------------------------------- */

/* The oldest answer's message, or NULL. Never blocks. The game owns the
 * message and frees it with zvk_FreeMessage. NULL before initialisation.
 *
 * NULL does not always mean that nothing waits: the answer of every
 * analytics event (zvk_LogAppEvent, zvk_LogAppEventWithValueToSum,
 * zvk_ActivateApp) is an empty entry in the queue, which pops as one NULL
 * with possibly more messages behind it. A loop that stops at the first NULL
 * suits a game that polls every frame (what waits behind an entry comes out
 * on the next frame); a loop that wants every waiting message now keeps a
 * count of the analytics events it has sent and, on a NULL, goes on while
 * that count is above 0, taking one off it each time. The count may run
 * ahead of the queue (an answer not yet arrived, an exchange that failed and
 * left no entry): that costs one pop that returns NULL at once, and at worst
 * a message waits for the next loop. */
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
ZVK_EXPORT const zvkEmberAccessToken* ZVK_CALL
zvk_Message_EmberAccessToken(const zvkMessage* message);

/* The identifier that the request call returned for the request this
 * message answers (the send's own id for an answer to zvk_AppRequest_Send),
 * so that a game can match answers to calls; 0 for NULL. */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_Message_GetRequestID(const zvkMessage* message);

/* ------------------------------------------------------------------------
 * Failed requests
 * ---------------------------------------------------------------------- */

/* Off by default: a request whose pipe exchange fails (no pipe, a failed
 * write or read, the host closing the pipe before the answer is complete, no
 * whole answer within the request time-out, a request refused for markup in
 * a text) then gives no message at all. When on, such a request of a type that has
 * a message delivers exactly one message of its type with its request id,
 * whose record reports the failure: zvk_Error_IsResponseError is true and
 * zvk_Error_GetErrorMessage gives the failure's text (for instance "Failed to
 * establish communication with the server." or "Failed to read the answer
 * from the server."); every other field is empty or 0. Analytics events
 * still give nothing. May be called at any time, before initialisation too,
 * from any thread; it applies to requests whose exchange ends after the
 * call. */
ZVK_EXPORT void ZVK_CALL zvk_SetTransportErrorMessages(bool enabled);

/* How long a request may take, in milliseconds: the whole answer, from the
 * request's write to the answer's last byte, must have arrived within it. 0,
 * the default, waits without limit. Otherwise a request whose answer is not
 * complete in that time (none came, or it began and then stalled, or it
 * trickles in without end) fails ("The server did not answer in time.", a
 * failed request as above), and the library drops that connection, so that
 * the rest of a late answer can never become the next request's; the next
 * request connects again. Requests wait for the pipe one after another, so
 * a host that never answers holds every later request back until this time
 * runs out. May be called at any time, before initialisation too, from any
 * thread; it applies to requests written after the call. */
ZVK_EXPORT void ZVK_CALL zvk_SetRequestTimeout(uint32_t milliseconds);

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
ZVK_EXPORT size_t ZVK_CALL zvk_AccessToken_GetTokenString(const zvkAccessToken* token, char* buffer,
                                                          size_t size);
ZVK_EXPORT int64_t ZVK_CALL zvk_AccessToken_GetExpirationTimestamp(const zvkAccessToken* token);

/* Copies all permissions, in order, into `scopes` when it is not NULL and
 * holds at least that many (`count`); otherwise writes nothing. Returns the
 * number of permissions. */
ZVK_EXPORT size_t ZVK_CALL zvk_AccessToken_GetPermissions(const zvkAccessToken* token,
                                                          zvkLoginScope* scopes, size_t count);

/* The access token of the latest login that carried one, or NULL. The
 * record stays valid for the rest of the process, also after later logins.
 * NULL before initialisation. */
ZVK_EXPORT const zvkAccessToken* ZVK_CALL zvk_AccessToken_GetActiveAccessToken(void);

/* ------------------------------------------------------------------------
 * Purchase records (message type 3). Text accessors as above; NULL gives 0.
 * ---------------------------------------------------------------------- */

ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetPaymentID(const zvkPurchase* purchase, char* buffer,
                                                     size_t size);
ZVK_EXPORT uint32_t ZVK_CALL zvk_Purchase_GetAmount(const zvkPurchase* purchase);
ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetCurrency(const zvkPurchase* purchase, char* buffer,
                                                    size_t size);
ZVK_EXPORT int64_t ZVK_CALL zvk_Purchase_GetPurchaseTime(const zvkPurchase* purchase);
ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetProductId(const zvkPurchase* purchase, char* buffer,
                                                     size_t size);
ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetPurchaseToken(const zvkPurchase* purchase, char* buffer,
                                                         size_t size);
ZVK_EXPORT uint32_t ZVK_CALL zvk_Purchase_GetQuantity(const zvkPurchase* purchase);
ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetRequestId(const zvkPurchase* purchase, char* buffer,
                                                     size_t size);
ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetStatus(const zvkPurchase* purchase, char* buffer,
                                                  size_t size);
ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetSignedRequest(const zvkPurchase* purchase, char* buffer,
                                                         size_t size);
ZVK_EXPORT int64_t ZVK_CALL zvk_Purchase_GetErrorCode(const zvkPurchase* purchase);
/* The purchase's own "ErrorMessage"; zvk_Error_GetErrorMessage gives the
 * answer's "Error" text. */
ZVK_EXPORT size_t ZVK_CALL zvk_Purchase_GetErrorMessage(const zvkPurchase* purchase, char* buffer,
                                                        size_t size);

/* ------------------------------------------------------------------------
 * Feed share (type 2) and app request (type 5) records
 * ---------------------------------------------------------------------- */

ZVK_EXPORT zvid ZVK_CALL zvk_FeedShare_GetPostID(const zvkFeedShare* share);

ZVK_EXPORT size_t ZVK_CALL zvk_AppRequest_GetRequestObjectId(const zvkAppRequest* request,
                                                             char* buffer, size_t size);
/* The recipients exactly as the platform gave them. */
ZVK_EXPORT size_t ZVK_CALL zvk_AppRequest_GetTo(const zvkAppRequest* request, char* buffer,
                                                size_t size);
ZVK_EXPORT bool ZVK_CALL zvk_AppRequest_HasBeenSent(const zvkAppRequest* request);

/* Sends an app request that the platform has not sent (and the user did not
 * cancel) to its recipients and marks the record sent. Returns the send
 * request's identifier, whose answer pops as a new app request message, or
 * 0 when nothing was sent. Do not call it for one record from two threads
 * at once. */
ZVK_EXPORT zvkRequestId ZVK_CALL zvk_AppRequest_Send(zvkAppRequest* request);

/* ------------------------------------------------------------------------
 * Errors, on a record of any kind (access token, feed share, purchase, app
 * request, Ember access token). NULL gives false or 0.
 * ---------------------------------------------------------------------- */

/* True when the answer's "Error" text is not empty. */
ZVK_EXPORT bool ZVK_CALL zvk_Error_IsResponseError(const void* record);
/* True when the user cancelled. */
ZVK_EXPORT bool ZVK_CALL zvk_Error_IsResponseCancelled(const void* record);
/* The answer's "Error" text. */
ZVK_EXPORT size_t ZVK_CALL zvk_Error_GetErrorMessage(const void* record, char* buffer, size_t size);

/* ------------------------------------------------------------------------
 * Ember access token records (type 6). An index at or above the number of
 * accounts gives 0 and writes nothing.
 * ---------------------------------------------------------------------- */

ZVK_EXPORT size_t ZVK_CALL zvk_EmberAccessToken_GetTokenString(const zvkEmberAccessToken* token,
                                                               char* buffer, size_t size);
ZVK_EXPORT size_t ZVK_CALL
zvk_EmberAccessToken_GetNumberOfAccounts(const zvkEmberAccessToken* token);
ZVK_EXPORT zvkEmberAccountType ZVK_CALL
zvk_EmberAccessToken_GetAccountType(const zvkEmberAccessToken* token, size_t index);
ZVK_EXPORT size_t ZVK_CALL zvk_EmberAccessToken_GetAccountID(const zvkEmberAccessToken* token,
                                                             size_t index, char* buffer,
                                                             size_t size);
ZVK_EXPORT size_t ZVK_CALL zvk_EmberAccessToken_GetAccountAccessTokenString(
    const zvkEmberAccessToken* token, size_t index, char* buffer, size_t size);

/* ------------------------------------------------------------------------
 * Form data: keys and values are byte strings (pointer and length; NULL only
 * with length 0), copied in; keys are unique and kept in byte order. A NULL
 * form data makes every call a no-op. Not thread-safe: one thread at a time.
 * ---------------------------------------------------------------------- */

ZVK_EXPORT zvkFormData* ZVK_CALL zvk_FormData_CreateNew(void);
/* Sets the key's value, replacing an earlier one. */
ZVK_EXPORT void ZVK_CALL zvk_FormData_Set(zvkFormData* formData, const char* key, size_t keyLength,
                                          const char* value, size_t valueLength);
/* The key's value (the empty text when absent), as the text accessors give
 * text; the copy stops at a zero byte inside the value. */
ZVK_EXPORT size_t ZVK_CALL zvk_FormData_Get(const zvkFormData* formData, const char* key,
                                            size_t keyLength, char* buffer, size_t size);
ZVK_EXPORT void ZVK_CALL zvk_FormData_Delete(zvkFormData* formData, const char* key,
                                             size_t keyLength);
ZVK_EXPORT bool ZVK_CALL zvk_FormData_Has(const zvkFormData* formData, const char* key,
                                          size_t keyLength);
/* Frees the form data; the handle is invalid afterwards. */
ZVK_EXPORT void ZVK_CALL zvk_FormData_Dispose(zvkFormData* formData);

/* ------------------------------------------------------------------------
 * App request recipients: the IDs the launcher passed with
 * "/app_request_ids" (comma-separated, not trimmed). Read from the command
 * line at every call; no initialisation needed.
 * ---------------------------------------------------------------------- */

ZVK_EXPORT int32_t ZVK_CALL zvk_AppRequestRecipient_GetNumberRequestIDs(void);
/* The ID at `index` as the text accessors give text; 0 for an index out of
 * range. */
ZVK_EXPORT size_t ZVK_CALL zvk_AppRequestRecipient_GetRequestIDAtIndex(char* buffer, size_t size,
                                                                       uint32_t index);

/* ------------------------------------------------------------------------
 * Identifiers as decimal text. No initialisation needed.
 * ---------------------------------------------------------------------- */

/* Writes `id` and a NUL when `size` holds them (21 bytes always do); false
 * and nothing written otherwise, or for a NULL buffer. */
ZVK_EXPORT bool ZVK_CALL zvid_ToString(char* buffer, size_t size, zvid id);

/* Reads `text` as a signed 64-bit decimal (white space and one sign allowed,
 * clamped to the signed range; minus one gives the largest id) and stores
 * its 64 bits in *id, 0 included (also for a NULL text). True when the id is
 * not 0. `id` must not be NULL. */
ZVK_EXPORT bool ZVK_CALL zvid_FromString(zvid* id, const char* text);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZVK_PLATFORM_H */
