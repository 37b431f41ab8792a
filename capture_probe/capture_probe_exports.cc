// The export of CaptureProbe.
#include "capture_probe/capture_probe.h"
