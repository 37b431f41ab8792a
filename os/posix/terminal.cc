// POSIX backend of the terminal check.
#include "os/terminal.h"

#include <unistd.h>

namespace ZVK::Os {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace ZVK::Os
