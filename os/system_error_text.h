// What a Windows system error code (system_error_codes.h) means, for the
// lines that the library logs when it cannot reach the platform host.
//
// Thread-safe: may be called from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace ZVK::Os {

// A short text for `code`, without a line break: on Windows the system's own
// message; on Linux our wording of the codes the OS layer reports (the
// system has no messages for Windows codes), and "unknown system error" for
// any other.
std::string SystemErrorText(std::uint32_t code);

}  // namespace ZVK::Os
