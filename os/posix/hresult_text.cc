// POSIX backend of HRESULT texts: there are no system messages to ask.
#include "os/hresult_text.h"

namespace ZVK::Os {

std::string HResultText(std::int32_t result) { return HResultFallbackText(result); }

}  // namespace ZVK::Os
