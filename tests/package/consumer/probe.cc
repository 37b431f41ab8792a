// The host's use of CaptureProbe, in its own file so that its header alone
// must give the kit's version.
#include "probe.h"

#include "capture_probe/capture_probe.h"

static_assert(ZVK_PLATFORM_VERSION_MAJOR == EXPECTED_MAJOR &&
                  ZVK_PLATFORM_VERSION_MINOR == EXPECTED_MINOR &&
                  ZVK_PLATFORM_VERSION_PATCH == EXPECTED_PATCH,
              "capture_probe.h gives another version than the package");

bool DuplicationWorks() { return canDuplicateOutput(); }
