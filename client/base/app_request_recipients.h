// The app request IDs that the launcher passes with "/app_request_ids".
//
// Thread rule: any thread. The command line of a process does not change, so
// it is read and split once, on the first call, and the list is kept.
#pragma once

#include <string>
#include <vector>

namespace ZVK::Platform {

// The comma-separated pieces of the option's value (SplitOnComma); none when
// the option is absent. The list lives until the process ends.
const std::vector<std::string>& AppRequestRecipientIds();

}  // namespace ZVK::Platform
