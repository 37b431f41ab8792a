// The app request IDs that the launcher passes with "/app_request_ids".
#pragma once

#include <string>
#include <vector>

namespace ZVK::Platform {

// The pieces of `text` between commas: every piece before a comma (empty
// ones too), then the rest when it is not empty. Nothing is trimmed.
std::vector<std::string> SplitOnComma(const std::string& text);

}  // namespace ZVK::Platform
