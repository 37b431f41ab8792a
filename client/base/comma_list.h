// Comma-separated lists: the app request IDs on the command line and the
// permission words of a login answer are split by one rule.
#pragma once

#include <string>
#include <vector>

namespace ZVK::Platform {

// The pieces of `text` between commas: every piece before a comma (empty
// ones too), then the rest when it is not empty. Nothing is trimmed; the
// empty text gives no piece.
std::vector<std::string> SplitOnComma(const std::string& text);

}  // namespace ZVK::Platform
