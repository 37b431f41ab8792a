/* A tiny game: it initialises the platform library the way a real game does
 * and prints what it got. Start it through a platform host (tools/zvk_host),
 * which puts "/pn <pipe>" on its command line.
 *
 *   sample_game [app-id]      (the app id defaults to 1234)
 */
#include <stdio.h>
#include <time.h>

#include "client/zvk_platform.h"

/* Logs in and waits up to ten seconds for the answer, polling once a frame. */
static int LogIn(void) {
  const zvkRequestId id = zvk_Login();
  printf("sample game: zvk_Login() = %llu\n", (unsigned long long)id);
  const clock_t start = clock();
  for (;;) {
    zvkMessage* message = zvk_PopMessage();
    if (message != NULL) {
      const zvkAccessToken* token = zvk_Message_AccessToken(message);
      char text[256];
      zvk_AccessToken_GetTokenString(token, text, sizeof text);
      printf("sample game: message %s: user %llu, token \"%s\", logged in: %s\n",
             zvkMessageType_ToString(zvk_Message_GetType(message)),
             (unsigned long long)zvk_AccessToken_GetUserID(token), text,
             zvk_IsLoggedIn() ? "yes" : "no");
      const bool valid = zvk_AccessToken_IsValid(token);
      zvk_FreeMessage(message); /* frees the record too */
      return valid ? 0 : 1;
    }
    if ((clock() - start) > 10 * CLOCKS_PER_SEC) break;
  }
  printf("sample game: no answer to the login\n");
  return 1;
}

int main(int argc, char** argv) {
  const char* appId = "1234";
  for (int i = 1; i < argc; ++i) {
    /* The host's own options come first; the last plain word is the app id. */
    if (argv[i][0] != '/' && (i == 1 || argv[i - 1][0] != '/')) appId = argv[i];
  }
  const zvkPlatformInitializeResult result = zvk_PlatformInitializeWindows(appId);
  printf("sample game: zvk_PlatformInitializeWindows(\"%s\") = %d (%s)\n", appId, (int)result,
         zvkPlatformInitializeResult_ToString(result));
  printf("sample game: zvk_IsPlatformInitialized() = %s\n",
         zvk_IsPlatformInitialized() ? "true" : "false");
  switch (result) {
    case 0:
      printf("sample game: connected to the platform host\n");
      return LogIn();
    case -10:
      printf("sample game: the app id reads as 0\n");
      break;
    case -11:
      printf("sample game: no \"/pn\" pipe name on the command line; start me through a host\n");
      break;
    case -12:
      printf("sample game: initialised, but the host's pipe could not be opened\n");
      break;
    default:
      printf("sample game: the library could not be set up\n");
      break;
  }
  return 1;
}
