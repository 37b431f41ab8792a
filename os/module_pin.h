// Keeping the module that holds this code loaded for the rest of the
// process, so that the library's worker threads never run in unloaded code:
// a game that unloads the library while a request is in flight would crash
// when the answer arrives.
//
// Thread-safe; calling it more than once is harmless.
#pragma once

namespace ZVK::Os {

// Pins the shared library (or executable) that contains this function. On
// Windows a pinned module reference (GetModuleHandleExW with the pin flag);
// on Linux the library is linked with -z nodelete, which the loader honours
// from the start, so there is nothing left to do. False when the system
// refused.
bool PinThisModule();

}  // namespace ZVK::Os
