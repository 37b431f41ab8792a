// POSIX backend of system error texts: our own words for the Windows codes
// that this backend reports (the system has no messages for them).
#include "os/system_error_text.h"

namespace ZVK::Os {

std::string SystemErrorText(std::uint32_t code) {
  const char* words = SystemErrorWords(code);
  return words != nullptr ? words : "unknown system error";
}

}  // namespace ZVK::Os
