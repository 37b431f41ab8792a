/* The public header of CaptureProbe is C: this file only has to compile. */
#include "capture_probe/capture_probe.h"

/* The export's type as a C caller declares it: a one-byte boolean, no
 * arguments, the caller-cleans-up convention. */
typedef bool(CAPTURE_PROBE_CALL* CanDuplicateOutputFunction)(void);

CanDuplicateOutputFunction capture_probe_header_check(void);
CanDuplicateOutputFunction capture_probe_header_check(void) { return canDuplicateOutput; }

typedef char capture_probe_result_is_one_byte[sizeof(bool) == 1 ? 1 : -1];
