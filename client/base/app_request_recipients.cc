#include "client/base/app_request_recipients.h"

#include "client/base/comma_list.h"
#include "client/base/command_line_option.h"

namespace ZVK::Platform {

const std::vector<std::string>& AppRequestRecipientIds() {
  // Built on the first call (thread-safe; a call that fails to build it
  // leaves the next call to try again) and kept: a game reading thousands
  // of ids one by one would otherwise split the whole command line for each.
  static const std::vector<std::string> ids =
      SplitOnComma(GetCommandLineOption(u"/app_request_ids"));
  return ids;
}

}  // namespace ZVK::Platform
