// The app request IDs that the launcher passes with "/app_request_ids".
//
// Thread rule: keeps no state; any thread. Nothing is cached: every call
// reads the process command line again.
#pragma once

#include <string>
#include <vector>

namespace ZVK::Platform {

// The comma-separated pieces of the option's value (SplitOnComma); none when
// the option is absent.
std::vector<std::string> AppRequestRecipientIds();

}  // namespace ZVK::Platform
