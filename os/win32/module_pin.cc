// Win32 backend of module pinning: a pinned reference to the module that
// holds this function, which FreeLibrary never gives back.
#include "os/module_pin.h"

#include <windows.h>

namespace ZVK::Os {

bool PinThisModule() {
  HMODULE module = nullptr;
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&PinThisModule)),
                            &module) != 0;
}

}  // namespace ZVK::Os
