// Win32 backend of the standard streams: a console handle has a console
// mode; a write to a closed pipe fails with ERROR_NO_DATA and ends nothing.
#include "os/terminal.h"

#include <windows.h>

namespace ZVK::Os {

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
}

void KeepRunningWhenOutputCloses() {}

}  // namespace ZVK::Os
