// The system's message for a code (a Win32 error or an HRESULT), as
// FormatMessageA gives it: from the system, inserts ignored, neutral
// language, with its line break. Win32 backend only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ZVK::Os::Win32 {

// Empty when the system has no message for `code`.
std::optional<std::string> SystemMessage(std::uint32_t code);

}  // namespace ZVK::Os::Win32
