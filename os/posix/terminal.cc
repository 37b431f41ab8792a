// POSIX backend of the standard streams.
#include "os/terminal.h"

#include <signal.h>
#include <unistd.h>

namespace ZVK::Os {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void KeepRunningWhenOutputCloses() { signal(SIGPIPE, SIG_IGN); }

}  // namespace ZVK::Os
