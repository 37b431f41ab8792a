// The export of CaptureProbe.
#include "capture_probe/capture_probe.h"
#include "capture_probe/duplication_attempt.h"
#include "common/export_guard.h"
#include "os/graphics.h"

// Runs one duplication attempt on the system's graphics stack, inside a guard whose fallback
// answer is false, so C callers meet no exception.
extern "C" CAPTURE_PROBE_EXPORT bool CAPTURE_PROBE_CALL canDuplicateOutput(void) {
  return ZVK::CallNoThrow(false, [] {
    return ZVK::Platform::CanDuplicateOutput(ZVK::Os::Graphics::SystemGraphicsStack());
  });
}
