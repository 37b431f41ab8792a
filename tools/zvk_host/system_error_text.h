// Short texts for the Windows system error codes that the OS layer reports
// (os/system_error_codes.h) on every platform, for messages to people.
//
// Thread-safe: a pure function.
#pragma once

#include <cstdint>
#include <string>

namespace ZVK::Host {

// "system error N: what it means", e.g. "system error 2: the file does not
// exist"; "system error N" for a code without a text here.
std::string SystemErrorText(std::uint32_t code);

}  // namespace ZVK::Host
