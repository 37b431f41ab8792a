/* The public headers compile as C, and a C program links against the three
 * shipped libraries and calls into them. */
#include <stdio.h>

#include "capture_probe/capture_probe.h"
#include "client/zvk_platform.h"
#include "solstice/solstice_native.h"

int main(void) {
  /* Without a "/pn" option and before any initialisation. */
  if (zvk_IsPlatformInitialized()) {
    printf("FAILED: initialised before zvk_PlatformInitializeWindows\n");
    return 1;
  }
  if (zvk_PlatformInitializeWindows(NULL) != ZVK_INITIALIZE_INVALID_APP_ID) {
    printf("FAILED: a null app id must give -10\n");
    return 1;
  }
  const zvkPlatformInitializeResult result = zvk_PlatformInitializeWindows("1234");
  if (result != ZVK_INITIALIZE_NO_PIPE_NAME) {
    printf("FAILED: no pipe name must give -11, not %d (%s)\n", (int)result,
           zvkPlatformInitializeResult_Describe(result));
    return 1;
  }
  printf("1 passed, 0 failed\n");
  return 0;
}
