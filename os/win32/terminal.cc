// Win32 backend of the terminal check: a console handle has a console mode.
#include "os/terminal.h"

#include <windows.h>

namespace ZVK::Os {

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
}

}  // namespace ZVK::Os
