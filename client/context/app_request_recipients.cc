/*
 * Joins the option lookup to the comma splitter; an absent option reads as empty text and so gives
 * no pieces.
 */
#include "client/context/app_request_recipients.h"

#include "client/context/comma_list.h"
#include "client/context/command_line_option.h"

namespace ZVK::Platform {

std::vector<std::string> AppRequestRecipientIds() {
  return SplitOnComma(GetCommandLineOption(u"/app_request_ids"));
}

}  // namespace ZVK::Platform
