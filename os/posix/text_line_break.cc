// POSIX backend of the text line break: text and binary streams are alike.
#include "os/text_line_break.h"

namespace ZVK::Os {

const char* TextLineBreak() { return "\n"; }

}  // namespace ZVK::Os
