// The line break that a text-mode file stream writes on this platform, for
// code and tests that read back what such a stream wrote.
#pragma once

namespace ZVK::Os {

// "\r\n" on Windows, "\n" elsewhere.
const char* TextLineBreak();

}  // namespace ZVK::Os
