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

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZVK_PLATFORM_H */
