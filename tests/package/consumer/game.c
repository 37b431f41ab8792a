/* A game in C that uses the client library as a studio would: initialises
 * (without a launcher, so without a pipe) and names the result. */
#include <stdio.h>
#include <string.h>

#include "client/zvk_platform.h"

int main(void) {
#if ZVK_PLATFORM_VERSION_MAJOR != EXPECTED_MAJOR || \
    ZVK_PLATFORM_VERSION_MINOR != EXPECTED_MINOR || ZVK_PLATFORM_VERSION_PATCH != EXPECTED_PATCH
  printf("FAILED: header version %d.%d.%d, package version %d.%d.%d\n", ZVK_PLATFORM_VERSION_MAJOR,
         ZVK_PLATFORM_VERSION_MINOR, ZVK_PLATFORM_VERSION_PATCH, EXPECTED_MAJOR, EXPECTED_MINOR,
         EXPECTED_PATCH);
  return 1;
#endif
  /* No "/pn" option on our command line: no platform host to talk to. */
  const zvkPlatformInitializeResult result = zvk_PlatformInitializeWindows("1234");
  if (result != -11 || zvk_IsPlatformInitialized()) {
    printf("FAILED: initialisation without a pipe name gave %d\n", (int)result);
    return 1;
  }
  char text[21];
  if (!zvid_ToString(text, sizeof text, 18446744073709551615u) ||
      strcmp(text, "18446744073709551615") != 0) {
    printf("FAILED: zvid_ToString\n");
    return 1;
  }
  printf("consumer game: kit %d.%d.%d, %s\n", ZVK_PLATFORM_VERSION_MAJOR,
         ZVK_PLATFORM_VERSION_MINOR, ZVK_PLATFORM_VERSION_PATCH, zvkMessageType_ToString(1));
  return 0;
}
